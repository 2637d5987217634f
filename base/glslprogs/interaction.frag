#version 100
precision mediump float;

// Light interaction, Phong specular.
uniform sampler2D u_fragmentMap0;  // bump
uniform sampler2D u_fragmentMap1;  // light falloff
uniform sampler2D u_fragmentMap2;  // light projection
uniform vec4 u_lightProjectionBounds;  // the window of S / Q and T / Q: lowest xy, highest zw
uniform sampler2D u_fragmentMap3;  // diffuse
uniform sampler2D u_fragmentMap4;  // specular
uniform vec4 u_diffuseColor;
uniform vec4 u_specularColor;
uniform float u_specularExponent;
uniform vec4 u_gammaBrightness;  // brightness in xyz, 1 / gamma in w

varying vec2 var_TexBump;
varying vec2 var_TexDiffuse;
varying vec2 var_TexSpecular;
// Light coordinates, and the vectors to the light and the viewer, which reach hundreds of
// units: their squares overflow a half float, the form medium precision may take, and
// normalised there they vanish beyond 256 units of the light. They are kept at high precision.
varying highp vec4 var_TexLight;
varying highp vec3 var_L;
varying highp vec3 var_V;
varying vec4 var_Color;

void main() {
    highp vec3 L = normalize(var_L);
    highp vec3 V = normalize(var_V);
    vec3 N = normalize(2.0 * texture2D(u_fragmentMap0, var_TexBump).agb - 1.0);
    float NdotL = clamp(dot(N, L), 0.0, 1.0);

    // Both light lookups are held to a window round the light's volume: beside a sliver seen
    // edge-on, pixels reach its plane's horizon, where the interpolated coordinates, and so the
    // filter footprint of an anisotropic image, have no bound.
    highp vec2 lightCoord = clamp(var_TexLight.xy / var_TexLight.w, u_lightProjectionBounds.xy, u_lightProjectionBounds.zw);
    vec3 lightProjection = texture2D(u_fragmentMap2, lightCoord).rgb;
    vec3 lightFalloff = texture2D(u_fragmentMap1, vec2(clamp(var_TexLight.z, -1.0, 2.0), 0.5)).rgb;
    vec3 diffuse = texture2D(u_fragmentMap3, var_TexDiffuse).rgb * u_diffuseColor.rgb;
    vec3 specular = 2.0 * texture2D(u_fragmentMap4, var_TexSpecular).rgb * u_specularColor.rgb;
    vec3 R = reflect(-L, N);
    float factor = pow(clamp(dot(R, V), 0.0, 1.0), u_specularExponent);

    vec3 colour = (diffuse + factor * specular) * NdotL * lightProjection * lightFalloff;
    // Brightness, then gamma, as the ARB2 fragment programs are rewritten to apply them.
    vec4 lit = vec4(colour, 1.0) * var_Color;
    gl_FragColor = vec4(pow(clamp(lit.rgb * u_gammaBrightness.rgb, 0.0, 1.0), u_gammaBrightness.www), lit.a);
}
