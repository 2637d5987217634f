#version 100
precision highp float;

// Shadow-map depth of a spot or parallel light: the depth seen from the light. The casters are
// shadow volumes: their vertexes at infinity (w = 0) go away from the light, so the volume's
// sides are seen edge-on and only the caster's own triangles (w = 1) cover the map.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform vec4 u_lightOrigin;

varying float var_Cap;

void main() {
    vec4 position = attr_Vertex.w > 0.5 ? attr_Vertex : vec4(attr_Vertex.xyz - u_lightOrigin.xyz, 0.0);
    gl_Position = u_modelViewProjectionMatrix * position;
    var_Cap = attr_Vertex.w;
}
