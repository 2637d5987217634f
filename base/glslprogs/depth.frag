#version 100
precision mediump float;

// Shadow-map depth of a spot or parallel light: the depth seen from the light, the window
// depth of the fragment (a depth divided per vertex would not interpolate to it).
varying float var_Cap;

// Depth in 0..1 spread over the four 8-bit channels.
vec4 PackDepth(float depth) {
    vec4 bytes = fract(depth * vec4(1.0, 255.0, 65025.0, 16581375.0));
    bytes -= bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return bytes;
}

void main() {
    // The volume's far part hides nothing; its sides, seen edge-on, would punch holes at the
    // caster's silhouette.
    if (var_Cap < 0.999) {
        discard;
    }
    gl_FragColor = PackDepth(clamp(gl_FragCoord.z, 0.0, 1.0));
}
