#version 100
precision mediump float;

// A textured, coloured surface.
uniform sampler2D u_fragmentMap0;
uniform vec4 u_glColor;

varying vec2 var_TexCoord;
varying vec4 var_Color;

void main() {
    gl_FragColor = texture2D(u_fragmentMap0, var_TexCoord) * u_glColor * var_Color;
}
