#version 100
precision mediump float;

// Shadow-map lightDistance of a point light for the caps of the casters' volumes: the
// point-light depth program's colour, without its discard.
uniform vec4 u_globalLightOrigin;
uniform float u_near;
uniform float u_far;

varying vec3 var_WorldPosition;

// Depth in 0..1 spread over the four 8-bit channels.
vec4 PackDepth(float depth) {
    vec4 bytes = fract(depth * vec4(1.0, 255.0, 65025.0, 16581375.0));
    bytes -= bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return bytes;
}

void main() {
    float lightDistance = (length(var_WorldPosition - u_globalLightOrigin.xyz) - u_near) / (u_far - u_near);
    gl_FragColor = PackDepth(1.0 - clamp(lightDistance, 0.0, 1.0));
}
