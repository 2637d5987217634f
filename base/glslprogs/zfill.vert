#version 100
precision highp float;

// Depth fill; the texture's alpha can cut holes.
attribute vec4 attr_TexCoord;
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_textureMatrix;

varying vec2 var_TexCoord;

void main() {
    var_TexCoord = (u_textureMatrix * attr_TexCoord).xy;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
