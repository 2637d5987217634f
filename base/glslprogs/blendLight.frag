#version 100
precision mediump float;

// Blend light: the light's projected image times its falloff.
uniform sampler2D u_fragmentMap0;  // light projection
uniform sampler2D u_fragmentMap1;  // light falloff
uniform vec4 u_glColor;

varying vec3 var_TexLight;
varying float var_TexFalloff;

void main() {
    vec4 projected = texture2DProj(u_fragmentMap0, var_TexLight);
    gl_FragColor = projected * texture2D(u_fragmentMap1, vec2(var_TexFalloff, 0.5)) * u_glColor;
}
