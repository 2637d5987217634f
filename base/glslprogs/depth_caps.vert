#version 100
precision highp float;

// Shadow-map depth of a spot or parallel light for the caps of the casters' volumes, where no
// triangle mixes vertexes at infinity (w = 0) with the caster's own (w = 1): the caster's own
// triangles are drawn as the depth program draws them, and those at infinity, which it would
// discard whole, go off the map before they are rasterised, so the fragments need no discard.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform vec4 u_lightOrigin;

void main() {
    vec4 position = attr_Vertex.w > 0.5 ? attr_Vertex : vec4(attr_Vertex.xyz - u_lightOrigin.xyz, 0.0);
    gl_Position = attr_Vertex.w > 0.5 ? u_modelViewProjectionMatrix * position : vec4(2.0, 2.0, 2.0, 1.0);
}
