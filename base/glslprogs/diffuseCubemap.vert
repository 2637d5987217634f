#version 100
precision highp float;

// A cube map looked up along the surface normal.
attribute vec3 attr_Normal;
attribute vec4 attr_Vertex;
attribute vec4 attr_Color;

uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_modelMatrix;
uniform vec4 u_colorModulate;
uniform vec4 u_colorAdd;

varying vec3 var_TexCoord;
varying vec4 var_Color;

void main() {
    var_TexCoord = mat3(u_modelMatrix) * attr_Normal;
    var_Color = attr_Color / 255.0 * u_colorModulate + u_colorAdd;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
