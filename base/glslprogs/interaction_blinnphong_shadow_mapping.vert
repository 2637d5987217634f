#version 100
precision highp float;

// Light interaction through a 2D shadow map, Blinn-Phong specular.
attribute vec4 attr_TexCoord;
attribute vec3 attr_Tangent;
attribute vec3 attr_Bitangent;
attribute vec3 attr_Normal;
attribute vec4 attr_Vertex;
attribute vec4 attr_Color;

uniform mat4 u_modelViewProjectionMatrix;
uniform vec4 u_lightProjectionS;
uniform vec4 u_lightProjectionT;
uniform vec4 u_lightProjectionQ;
uniform vec4 u_lightFalloff;
uniform vec4 u_bumpMatrixS;
uniform vec4 u_bumpMatrixT;
uniform vec4 u_diffuseMatrixS;
uniform vec4 u_diffuseMatrixT;
uniform vec4 u_specularMatrixS;
uniform vec4 u_specularMatrixT;
uniform vec4 u_lightOrigin;
uniform vec4 u_viewOrigin;
uniform vec4 u_colorModulate;
uniform vec4 u_colorAdd;
uniform mat4 u_modelMatrix;
uniform mat4 u_shadowMVPMatrix;

varying vec2 var_TexBump;
varying vec2 var_TexDiffuse;
varying vec2 var_TexSpecular;
varying vec4 var_TexLight;
varying vec3 var_L;
varying vec3 var_H;
varying vec4 var_Color;
varying vec4 var_ShadowCoord;
varying vec3 var_WorldPosition;

void main() {
    var_TexBump = vec2(dot(u_bumpMatrixS, attr_TexCoord), dot(u_bumpMatrixT, attr_TexCoord));
    var_TexDiffuse = vec2(dot(u_diffuseMatrixS, attr_TexCoord), dot(u_diffuseMatrixT, attr_TexCoord));
    var_TexSpecular = vec2(dot(u_specularMatrixS, attr_TexCoord), dot(u_specularMatrixT, attr_TexCoord));
    var_TexLight = vec4(dot(u_lightProjectionS, attr_Vertex), dot(u_lightProjectionT, attr_Vertex),
                        dot(u_lightFalloff, attr_Vertex), dot(u_lightProjectionQ, attr_Vertex));

    // Rows of the tangent frame: a vector times it lands in tangent space.
    mat3 tangentFrame = mat3(attr_Tangent, attr_Bitangent, attr_Normal);
    vec3 toLight = u_lightOrigin.xyz - attr_Vertex.xyz;
    vec3 toView = u_viewOrigin.xyz - attr_Vertex.xyz;
    var_L = toLight * tangentFrame;
    var_H = (normalize(toLight) + normalize(toView)) * tangentFrame;

    var_Color = attr_Color / 255.0 * u_colorModulate + u_colorAdd;
    var_ShadowCoord = u_shadowMVPMatrix * attr_Vertex;
    var_WorldPosition = (u_modelMatrix * attr_Vertex).xyz;
    gl_Position = u_modelViewProjectionMatrix * attr_Vertex;
}
