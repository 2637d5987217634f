#version 100
precision highp float;

// A cube map reflected about the surface normal, seen from the eye.
attribute vec3 attr_Normal;
attribute vec4 attr_Vertex;
attribute vec4 attr_Color;

uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_modelMatrix;
uniform vec4 u_localEyeOrigin;
uniform vec4 u_colorModulate;
uniform vec4 u_colorAdd;

varying vec3 var_TexCoord;
varying vec4 var_Color;

void main() {
    vec3 toEye = u_localEyeOrigin.xyz - attr_Vertex.xyz;
    vec3 reflected = reflect(-toEye, normalize(attr_Normal));
    var_TexCoord = mat3(u_modelMatrix) * reflected;
    var_Color = attr_Color / 255.0 * u_colorModulate + u_colorAdd;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
