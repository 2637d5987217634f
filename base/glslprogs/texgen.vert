#version 100
precision highp float;

// Texture coordinates generated from the vertex position (projected stages).
attribute vec4 attr_Vertex;
attribute vec4 attr_Color;

uniform mat4 u_modelViewProjectionMatrix;
uniform vec4 u_texgenS;
uniform vec4 u_texgenT;
uniform vec4 u_texgenQ;
uniform vec4 u_colorModulate;
uniform vec4 u_colorAdd;

varying vec3 var_TexCoord;
varying vec4 var_Color;

void main() {
    var_TexCoord = vec3(dot(u_texgenS, attr_Vertex), dot(u_texgenT, attr_Vertex), dot(u_texgenQ, attr_Vertex));
    var_Color = attr_Color / 255.0 * u_colorModulate + u_colorAdd;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
