#version 100
precision mediump float;

// Stencil shadow volume: only the stencil counts, the colour is masked.
uniform vec4 u_glColor;

void main() {
    gl_FragColor = u_glColor;
}
