#version 100
precision mediump float;

// Depth fill behind a clip plane (mirrors and portals); the texture's alpha can cut holes.
uniform sampler2D u_fragmentMap0;
uniform vec4 u_glColor;
uniform float u_alphaTest;

varying vec2 var_TexCoord;
varying float var_ClipDistance;

void main() {
    if (var_ClipDistance < 0.0) {
        discard;
    }
    if (texture2D(u_fragmentMap0, var_TexCoord).a * u_glColor.a <= u_alphaTest) {
        discard;
    }
    gl_FragColor = u_glColor;
}
