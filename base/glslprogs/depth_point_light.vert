#version 100
precision highp float;

// Shadow-map lightDistance of a point light, one cube face at a time.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_modelMatrix;

varying vec3 var_WorldPosition;

void main() {
    var_WorldPosition = (u_modelMatrix * attr_Vertex).xyz;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
