#version 100
precision highp float;

// Shadow-map depth of a spot or parallel light: the depth seen from the light.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;

varying float var_Depth;

void main() {
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
    var_Depth = gl_Position.z / gl_Position.w * 0.5 + 0.5;
}
