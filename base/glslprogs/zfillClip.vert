#version 100
precision highp float;

// Depth fill behind a clip plane (mirrors and portals); the texture's alpha can cut holes.
attribute vec4 attr_TexCoord;
attribute vec4 attr_Vertex;

uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_textureMatrix;
uniform vec4 u_clipPlane;

varying vec2 var_TexCoord;
varying float var_ClipDistance;

void main() {
    var_TexCoord = (u_textureMatrix * attr_TexCoord).xy;
    var_ClipDistance = dot(u_clipPlane, attr_Vertex);
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
