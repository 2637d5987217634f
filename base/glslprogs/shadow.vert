#version 100
precision highp float;

// Stencil shadow volume: w = 0 vertexes are pushed away from the light to infinity.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform vec4 u_lightOrigin;

void main() {
    vec4 position = attr_Vertex.w > 0.5 ? attr_Vertex : vec4(attr_Vertex.xyz - u_lightOrigin.xyz, 0.0);
    gl_Position = u_modelViewProjectionMatrix * position;
}
