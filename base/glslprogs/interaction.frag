#version 100
precision mediump float;

// Light interaction, Phong specular.
uniform sampler2D u_fragmentMap0;  // bump
uniform sampler2D u_fragmentMap1;  // light falloff
uniform sampler2D u_fragmentMap2;  // light projection
uniform sampler2D u_fragmentMap3;  // diffuse
uniform sampler2D u_fragmentMap4;  // specular
uniform vec4 u_diffuseColor;
uniform vec4 u_specularColor;
uniform float u_specularExponent;

varying vec2 var_TexBump;
varying vec2 var_TexDiffuse;
varying vec2 var_TexSpecular;
varying vec4 var_TexLight;
varying vec2 var_TexFalloff;
varying vec3 var_L;
varying vec3 var_V;
varying vec4 var_Color;

void main() {
    vec3 L = normalize(var_L);
    vec3 V = normalize(var_V);
    vec3 N = normalize(2.0 * texture2D(u_fragmentMap0, var_TexBump).agb - 1.0);
    float NdotL = clamp(dot(N, L), 0.0, 1.0);

    vec3 lightProjection = texture2DProj(u_fragmentMap2, var_TexLight.xyw).rgb;
    vec3 lightFalloff = texture2D(u_fragmentMap1, var_TexFalloff).rgb;
    vec3 diffuse = texture2D(u_fragmentMap3, var_TexDiffuse).rgb * u_diffuseColor.rgb;
    vec3 specular = 2.0 * texture2D(u_fragmentMap4, var_TexSpecular).rgb * u_specularColor.rgb;
    vec3 R = reflect(-L, N);
    float factor = pow(clamp(dot(R, V), 0.0, 1.0), u_specularExponent);

    vec3 colour = (diffuse + factor * specular) * NdotL * lightProjection * lightFalloff;
    gl_FragColor = vec4(colour, 1.0) * var_Color;
}
