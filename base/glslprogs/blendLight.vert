#version 100
precision highp float;

// Blend light: the light's projected image times its falloff.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform vec4 u_lightProjectionS;
uniform vec4 u_lightProjectionT;
uniform vec4 u_lightProjectionQ;
uniform vec4 u_lightFalloff;

varying vec3 var_TexLight;
varying float var_TexFalloff;

void main() {
    var_TexLight = vec3(dot(u_lightProjectionS, attr_Vertex), dot(u_lightProjectionT, attr_Vertex),
                        dot(u_lightProjectionQ, attr_Vertex));
    var_TexFalloff = dot(u_lightFalloff, attr_Vertex);
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
