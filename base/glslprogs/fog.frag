#version 100
precision mediump float;

// Fog: the density ramp along the view and the entry ramp along the fog plane.
uniform sampler2D u_fragmentMap0;  // density ramp
uniform sampler2D u_fragmentMap1;  // entry ramp
uniform vec4 u_fogColor;

varying vec2 var_TexFog;
varying vec2 var_TexFogEnter;

void main() {
    gl_FragColor = texture2D(u_fragmentMap0, var_TexFog) * texture2D(u_fragmentMap1, var_TexFogEnter) * u_fogColor;
}
