#version 100
precision highp float;

// Fog: the density ramp along the view and the entry ramp along the fog plane.
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
// Columns: S and T of the density ramp, S and T of the entry ramp.
uniform mat4 u_fogMatrix;

varying vec2 var_TexFog;
varying vec2 var_TexFogEnter;

void main() {
    vec4 coords = attr_Vertex * u_fogMatrix;
    var_TexFog = coords.xy;
    var_TexFogEnter = coords.zw;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
