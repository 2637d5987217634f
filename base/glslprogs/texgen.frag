#version 100
precision mediump float;

// Texture coordinates generated from the vertex position (projected stages).
uniform sampler2D u_fragmentMap0;
uniform vec4 u_glColor;

varying vec3 var_TexCoord;
varying vec4 var_Color;

void main() {
    gl_FragColor = texture2DProj(u_fragmentMap0, var_TexCoord) * u_glColor * var_Color;
}
