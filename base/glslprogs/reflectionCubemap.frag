#version 100
precision mediump float;

// A cube map reflected about the surface normal, seen from the eye.
uniform samplerCube u_fragmentCubeMap0;
uniform vec4 u_glColor;

varying vec3 var_TexCoord;
varying vec4 var_Color;

void main() {
    gl_FragColor = textureCube(u_fragmentCubeMap0, var_TexCoord) * u_glColor * var_Color;
}
