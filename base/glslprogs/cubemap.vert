#version 100
precision highp float;

// A cube-mapped surface (sky boxes): the texture coordinate is a direction.
attribute vec4 attr_TexCoord;
attribute vec4 attr_Vertex;
attribute vec4 attr_Color;

uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_textureMatrix;
uniform vec4 u_colorModulate;
uniform vec4 u_colorAdd;

varying vec3 var_TexCoord;
varying vec4 var_Color;

void main() {
    var_TexCoord = (u_textureMatrix * attr_TexCoord).xyz;
    var_Color = attr_Color / 255.0 * u_colorModulate + u_colorAdd;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
