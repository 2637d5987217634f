#version 100
precision highp float;

// Shadow-map lightDistance of a point light for the caps of the casters' volumes, where no
// triangle mixes vertexes at infinity (w = 0) with the caster's own (w = 1): the caster's own
// triangles are drawn as the point-light depth program draws them, and those at infinity, which
// it would discard whole, go off the map before they are rasterised.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_modelMatrix;
uniform vec4 u_lightOrigin;

varying vec3 var_WorldPosition;

void main() {
    vec4 position = attr_Vertex.w > 0.5 ? attr_Vertex : vec4(attr_Vertex.xyz - u_lightOrigin.xyz, 0.0);
    var_WorldPosition = (u_modelMatrix * attr_Vertex).xyz;
    gl_Position = attr_Vertex.w > 0.5 ? u_modelViewProjectionMatrix * position : vec4(2.0, 2.0, 2.0, 1.0);
}
