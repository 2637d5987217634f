#version 100
precision mediump float;

// Shadow-map depth of a spot or parallel light: the depth seen from the light, the window
// depth of the fragment (a depth divided per vertex would not interpolate to it).
varying float var_Cap;

// Depth in 0..1 spread over the four 8-bit channels. The whole part is taken at high precision:
// a driver that keeps medium precision in half floats takes it one value at a time there. The
// floor of a half float is one, and so is what is left, so the channels come out the same.
vec4 PackDepth(float depth) {
    vec4 scaled = depth * vec4(1.0, 255.0, 65025.0, 16581375.0);
    highp vec4 wide = scaled;
    vec4 bytes = scaled - floor(wide);
    bytes -= bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return bytes;
}

void main() {
    // The volume's far part hides nothing; its sides, seen edge-on, would punch holes at the
    // caster's silhouette.
    if (var_Cap < 0.999) {
        discard;
    }
    // Clamped at high precision too: a half float keeps 0, 1 and the order, so it is the same.
    highp float z = gl_FragCoord.z;
    gl_FragColor = PackDepth(clamp(z, 0.0, 1.0));
}
