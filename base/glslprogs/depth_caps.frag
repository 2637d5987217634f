#version 100
precision mediump float;

// Shadow-map depth of a spot or parallel light for the caps of the casters' volumes: the depth
// program's colour, without its discard, which keeps the driver from testing depth early.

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
    // Clamped at high precision too: a half float keeps 0, 1 and the order, so it is the same.
    highp float z = gl_FragCoord.z;
    gl_FragColor = PackDepth(clamp(z, 0.0, 1.0));
}
