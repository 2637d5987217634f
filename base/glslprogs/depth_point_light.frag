#version 100
precision mediump float;

// Shadow-map lightDistance of a point light, one cube face at a time, stored as 1 - distance so
// that a face cleared to 0 means nothing in the way.
// The distance is taken at high precision: its square overflows a half float, the form medium
// precision may take, beyond 256 units of the light, which would lose every caster further away.
uniform highp vec4 u_globalLightOrigin;
uniform highp float u_near;
uniform highp float u_far;

varying highp vec3 var_WorldPosition;
varying float var_Cap;

// Depth in 0..1 spread over the four 8-bit channels. Only the depth's products are taken at
// medium precision, as the bytes depend on their rounding; the rest at high precision, since a
// driver that keeps medium precision in half floats converts around each step and takes a floor
// one value at a time. What a half float leaves after its whole part is one too, and the last
// step gives the same bytes at either precision.
vec4 PackDepth(float depth) {
    vec4 scaled = depth * vec4(1.0, 255.0, 65025.0, 16581375.0);
    highp vec4 wide = scaled;
    highp vec4 bytes = wide - floor(wide);
    bytes -= bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return bytes;
}

void main() {
    // The volume's far part hides nothing; its sides, seen edge-on, would punch holes at the
    // caster's silhouette.
    if (var_Cap < 0.999) {
        discard;
    }
    highp float lightDistance = (length(var_WorldPosition - u_globalLightOrigin.xyz) - u_near) / (u_far - u_near);
    // Clamped at high precision too: a half float keeps 0, 1 and the order, so it is the same.
    highp float wide = lightDistance;
    float clamped = clamp(wide, 0.0, 1.0);
    gl_FragColor = PackDepth(1.0 - clamped);
}
