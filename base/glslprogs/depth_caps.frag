#version 100
precision mediump float;

// Shadow-map depth of a spot or parallel light for the caps of the casters' volumes: the depth
// program's colour, without its discard, which keeps the driver from testing depth early.

// Depth in 0..1 spread over the four 8-bit channels.
vec4 PackDepth(float depth) {
    vec4 bytes = fract(depth * vec4(1.0, 255.0, 65025.0, 16581375.0));
    bytes -= bytes.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return bytes;
}

void main() {
    gl_FragColor = PackDepth(clamp(gl_FragCoord.z, 0.0, 1.0));
}
