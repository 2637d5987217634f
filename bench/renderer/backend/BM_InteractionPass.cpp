// A full-screen interaction pass at 1024 x 768 on llvmpipe: one point light over a flat quad
// drawn by RB_ARB2_DrawInteractions with the shipped interaction programs, against a minimal
// ARB program pair drawing the same fragments (counted with an occlusion query) with the same
// blend and depth test; and the same frame through the GLSL interaction programs beside ARB2. GL comes up through the
// render system's own start-up, which compiles the programs; the depth buffer is filled once. Each iteration ends with
// glFinish. The rasteriser's own bound for that work: one GLSL program of ours with the same
// texture fetches (two cube, one projective, five 2D, one of them dependent) and arithmetic per
// fragment, gamma included, over plain textures of the same kinds, drawn once.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "core/geometry/DrawVert.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const int W = benchRenderWidth, H = benchRenderHeight;

// Entry points this benchmark calls directly. They are null until StartGL has fetched them, so no
// drawing helper may run before it.
struct benchGL_t {
    void(APIENTRY* BindProgramARB)(GLenum, GLuint);
    void(APIENTRY* ProgramStringARB)(GLenum, GLenum, GLsizei, const void*);
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const void*);
    void(APIENTRY* GenQueries)(GLsizei, GLuint*);
    void(APIENTRY* BeginQuery)(GLenum, GLuint);
    void(APIENTRY* EndQuery)(GLenum);
    void(APIENTRY* GetQueryObjectuiv)(GLuint, GLenum, GLuint*);
    void(APIENTRY* ActiveTexture)(GLenum);
} gl;

// T is deduced from the member being filled, so the cast always takes that member's own signature.
// The false returned for a missing entry point stops the && chain in StartGL at that name.
template <typename T>
bool Fetch(T& entry, const char* name) {
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return entry != nullptr;
}

const GLenum VERTEX_PROGRAM = 0x8620, FRAGMENT_PROGRAM = 0x8804, SAMPLES_PASSED = 0x8914, QUERY_RESULT = 0x8866;
// Identifiers the table does not hand out; a program name belongs to one target.
const GLuint FILL_VERTEX_PROGRAM = 190, FILL_FRAGMENT_PROGRAM = 191;

// Everything one frame needs, in one heap object that StartGL creates and that lives until the
// program ends. The renderer structures hold pointers to other members of the same object, so it
// must not be copied or moved once BuildScene has filled it.
struct scene_t {
    vxDrawVert verts[4];
    // Two triangles that share the diagonal from corner 0 to corner 2.
    int32_t indexes[6] = {0, 1, 2, 0, 2, 3};
    triSurf_t tri = {};
    materialStage_t stages[2];
    materialStage_t lightStage;
    vxMaterial surfaceMaterial, lightMaterial;
    // Stages name registers by index. Index 1 holds 1.0 and serves both as a condition that is on
    // and as a full colour component.
    float registers[4] = {0, 1, 0, 0};
    viewEntity_t space = {};
    drawSurf_t surf = {};
    viewLight_t light = {};
    viewDef_t view = {};
    GLuint ourFragments = 0;
    GLuint fillFragments = 0;
    GLuint equivFragments = 0;
    GLuint equivProgram = 0;
    GLuint equivTextures[7] = {};
} * scene;

// The far edges are inclusive, so a 1024 x 768 target gives x2 = 1023 and y2 = 767.
vxScreenRect FullScreen() {
    vxScreenRect r;
    r.Clear();
    r.x1 = r.y1 = 0;
    r.x2 = W - 1;
    r.y2 = H - 1;
    return r;
}

// Fills the scene by hand in the form the back end reads: one quad, one surface with a bump and a
// diffuse stage, one light and one view. It takes images from the image manager, so the render
// system must be up before it runs.
void BuildScene() {
    scene_t& s = *scene;
    // Half sizes, so the corners lie at +-512 and +-384 and the projection below maps them exactly
    // onto the edges of the viewport.
    const float x = W / 2.0f, y = H / 2.0f;
    const float corners[4][2] = {{-x, -y}, {x, -y}, {x, y}, {-x, y}};
    for (int i = 0; i < 4; i++) {
        vxDrawVert& v = s.verts[i];
        memset(static_cast<void*>(&v), 0, sizeof(v));
        v.position = vxVec3(corners[i][0], corners[i][1], 0);
        // The texture repeats 4 times across and 3 times down, which makes each repeat 256 x 256
        // pixels at this size.
        v.texCoord = vxVec2(i == 1 || i == 2 ? 4.0f : 0.0f, i >= 2 ? 3.0f : 0.0f);
        v.normal = vxVec3(0, 0, 1);
        v.tangents[0] = vxVec3(1, 0, 0);
        v.tangents[1] = vxVec3(0, 1, 0);
        memset(v.color, 255, 4);
    }
    s.tri.numVerts = 4;
    s.tri.verts = s.verts;
    s.tri.numIndexes = 6;
    s.tri.indexes = s.indexes;
    // Comes after the loop, because the vertices must be complete when they are handed to the
    // cache. Draws reach them through ambientCache.
    vertexCache.Alloc(s.verts, sizeof(s.verts), &s.tri.ambientCache);

    s.stages[0].lighting = LIGHTING_BUMP;
    s.stages[0].texture.image = imageManager->flatNormalMap;
    s.stages[1].lighting = LIGHTING_DIFFUSE;
    s.stages[1].texture.image = imageManager->whiteImage;
    for (materialStage_t& stage : s.stages) {
        // Register 1 holds 1.0, so the stage is switched on and its four colour components are all
        // one.
        stage.conditionRegister = 1;
        for (int& c : stage.color) {
            c = 1;
        }
    }
    s.surfaceMaterial.stages = s.stages;
    s.surfaceMaterial.numStages = 2;
    s.lightStage.conditionRegister = 1;
    for (int& c : s.lightStage.color) {
        c = 1;
    }
    s.lightStage.texture.image = imageManager->whiteImage;
    s.lightMaterial.stages = &s.lightStage;
    s.lightMaterial.numStages = 1;

    for (int i = 0; i < 16; i++) {
        // Indexes 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so both matrices become the
        // identity and model, world and eye space coincide.
        s.space.modelMatrix[i] = s.space.modelViewMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    s.surf.geometry = &s.tri;
    s.surf.viewEntity = &s.space;
    s.surf.material = &s.surfaceMaterial;
    s.surf.registers = s.registers;
    s.surf.scissor = FullScreen();

    // The light planes map a position to 0.5 + coordinate x 0.5 / 2000. Across the quad s runs
    // from 0.372 to 0.628 and t from 0.404 to 0.596, well inside the light image. The third plane
    // gives a constant 1, so the projective divide changes nothing.
    const float radius = 2000.0f;
    s.light.lightShader = &s.lightMaterial;
    s.light.registers = s.registers;
    s.light.falloffImage = imageManager->whiteImage;
    s.light.lightOrigin = vxVec3(0, 0, 300);
    s.light.lightProject[0] = vxPlane(0.5f / radius, 0, 0, 0.5f);
    s.light.lightProject[1] = vxPlane(0, 0.5f / radius, 0, 0.5f);
    s.light.lightProject[2] = vxPlane(0, 0, 0, 1);
    // Falloff is 0.5 at the light's own height of 300. On the quad at z = 0 it is 0.5 - 0.075 =
    // 0.425, so the whole surface is within the light's range.
    s.light.lightProject[3] = vxPlane(0, 0, 0.5f / radius, 0.5f - 300 * 0.5f / radius);
    s.light.scissor = FullScreen();
    s.light.litShadowed = &s.surf;

    s.view.viewport = FullScreen();
    s.view.scissor = FullScreen();
    // A column-major orthographic projection whose other elements stay zero from the view's
    // initialiser. x = 512 becomes 512 x 2 / 1024 = 1, and w stays 1. The quad at z = 0 gets the
    // same depth at every pixel.
    float* p = s.view.projectionMatrix;
    p[0] = 2.0f / W;
    p[5] = 2.0f / H;
    p[10] = -2.0f / 2000.0f;
    p[15] = 1;
    // The eye position does not move the quad, since the modelview matrix is the identity. In the
    // equivalent program it supplies the view vector for the half angle.
    s.view.renderView.viewOrigin = vxVec3(0, 0, 500);
    s.view.lightChain = &s.light;
}

// Sets positions only, which is enough for the depth fill and for the fill program, whose colour
// is a constant. Texture coordinates and normals are not read here.
void DrawQuad() {
    gl.VertexPointer(3, GL_FLOAT, sizeof(vxDrawVert), vertexCache.Position(scene->tri.ambientCache));
    RB_DrawElementsWithCounters(&scene->tri);
}

// Puts the matrices, viewport and back-end fields into the state the draws expect. The benchmarks
// share one context, so each calls this before its loop instead of relying on what the one before
// it left behind.
void SetUpView() {
    qgl.Viewport(0, 0, W, H);
    qgl.Scissor(0, 0, W, H);
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(scene->view.projectionMatrix);
    qgl.MatrixMode(GL_MODELVIEW);
    qgl.LoadMatrixf(scene->space.modelViewMatrix);
    backEnd.currentView = &scene->view;
    backEnd.currentScissor = FullScreen();
    backEnd.currentEntity = &scene->space;
    backEnd.lightScale = 1.0f;
    // The depth buffer already holds this same quad, so equality passes at each of its pixels.
    backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
}

// The minimal pair: positions as the fixed pipeline, one constant colour.
bool LoadFillPrograms() {
    // Drains errors left by earlier calls, so the check at the end reports on these two programs
    // alone.
    while (qgl.GetError() != GL_NO_ERROR) {
    }
    // The position-invariant option makes GL compute exactly the fixed pipeline's position. The
    // depth fill uses that pipeline, and a result differing in the last bit could fail the EQUAL
    // depth test.
    const char vp[] = "!!ARBvp1.0\nOPTION ARB_position_invariant;\nEND\n";
    const char fp[] = "!!ARBfp1.0\nMOV result.color, {0.5, 0.5, 0.5, 1};\nEND\n";
    // ProgramStringARB loads into whatever program is bound to the target, so each bind must come
    // before its load. The length passed leaves out the terminator.
    gl.BindProgramARB(VERTEX_PROGRAM, FILL_VERTEX_PROGRAM);
    gl.ProgramStringARB(VERTEX_PROGRAM, 0x8875, static_cast<GLsizei>(strlen(vp)), vp);
    gl.BindProgramARB(FRAGMENT_PROGRAM, FILL_FRAGMENT_PROGRAM);
    gl.ProgramStringARB(FRAGMENT_PROGRAM, 0x8875, static_cast<GLsizei>(strlen(fp)), fp);
    return qgl.GetError() == GL_NO_ERROR;
}

// Draws the quad with additive blending and an EQUAL depth test, the same state DrawEquiv uses.
// Both program targets are disabled again at the end, so that the fixed pipeline and GLSL draws
// are not affected.
void DrawFill() {
    GL_State(GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK | GLSTATE_DEPTHFUNC_EQUAL);
    qgl.Enable(VERTEX_PROGRAM);
    qgl.Enable(FRAGMENT_PROGRAM);
    gl.BindProgramARB(VERTEX_PROGRAM, FILL_VERTEX_PROGRAM);
    gl.BindProgramARB(FRAGMENT_PROGRAM, FILL_FRAGMENT_PROGRAM);
    DrawQuad();
    qgl.Disable(VERTEX_PROGRAM);
    qgl.Disable(FRAGMENT_PROGRAM);
}

// The interaction program's work in one GLSL program: the light vector normalised through the
// cube map and corrected by the exact one, the bump normal, projection x falloff x N.L, the
// diffuse map, the half angle through the cube map into the specular table, the specular map,
// the vertex colour and the gamma tail.
const char EQUIV_VERTEX[] =
    "#version 120\n"
    "attribute vec3 attr_Vertex, attr_Normal, attr_Tangent, attr_Bitangent;\n"
    "attribute vec2 attr_TexCoord;\n"
    "attribute vec4 attr_Color;\n"
    "uniform mat4 u_mvp;\n"
    "uniform vec4 u_light, u_view, u_projS, u_projT, u_projQ, u_falloff;\n"
    "varying vec3 v_toLight, v_halfAngle;\n"
    "varying vec2 v_bump, v_falloff, v_diffuse, v_specular;\n"
    "varying vec3 v_proj;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "    v_color = attr_Color;\n"
    "    vec4 p = vec4(attr_Vertex, 1.0);\n"
    "    gl_Position = u_mvp * p;\n"
    "    vec3 l = u_light.xyz - attr_Vertex;\n"
    "    vec3 v = u_view.xyz - attr_Vertex;\n"
    "    mat3 tbn = mat3(attr_Tangent.x, attr_Bitangent.x, attr_Normal.x, attr_Tangent.y, attr_Bitangent.y,\n"
    "                    attr_Normal.y, attr_Tangent.z, attr_Bitangent.z, attr_Normal.z);\n"
    "    v_toLight = tbn * l;\n"
    "    v_halfAngle = tbn * (normalize(l) + normalize(v));\n"
    "    v_bump = attr_TexCoord;\n"
    "    v_diffuse = attr_TexCoord;\n"
    "    v_specular = attr_TexCoord;\n"
    "    v_falloff = vec2(dot(p, u_falloff), 0.5);\n"
    "    v_proj = vec3(dot(p, u_projS), dot(p, u_projT), dot(p, u_projQ));\n"
    "}\n";
// The agree factor keeps the exact light vector only where it nearly matches the cube map's: a dot
// product of 1 gives 1, 0.9995 gives 0.5, and 0.999 or less gives 0, which leaves the cube map's
// vector. The table lookup is the dependent fetch, since its coordinate comes from the half angle
// and bump fetches. Gamma and colours are uniforms, so the arithmetic stays in the program even
// when their values are one.
const char EQUIV_FRAGMENT[] =
    "#version 120\n"
    "uniform samplerCube u_normalCube;\n"
    "uniform sampler2D u_bump, u_falloffMap, u_lightMap, u_diffuseMap, u_specularMap, u_table;\n"
    "uniform vec4 u_diffuseColor, u_specularColor, u_gamma;\n"
    "varying vec3 v_toLight, v_halfAngle;\n"
    "varying vec2 v_bump, v_falloff, v_diffuse, v_specular;\n"
    "varying vec3 v_proj;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "    vec3 fromCube = normalize(textureCube(u_normalCube, v_toLight).xyz * 2.0 - 1.0);\n"
    "    vec3 exact = normalize(v_toLight);\n"
    "    float agree = clamp(dot(exact, fromCube) * 1000.0 - 999.0, 0.0, 1.0);\n"
    "    vec3 lightDir = mix(fromCube, exact, agree);\n"
    "    vec3 bump = texture2D(u_bump, v_bump).xyz * 2.0 - 1.0;\n"
    "    vec4 light = texture2DProj(u_lightMap, v_proj) * texture2D(u_falloffMap, v_falloff);\n"
    "    light *= clamp(dot(lightDir, bump), 0.0, 1.0);\n"
    "    vec4 diffuse = texture2D(u_diffuseMap, v_diffuse) * u_diffuseColor;\n"
    "    vec3 halfAngle = textureCube(u_normalCube, v_halfAngle).xyz * 2.0 - 1.0;\n"
    "    vec4 lookup = texture2D(u_table, vec2(clamp(dot(halfAngle, bump), 0.0, 1.0), 0.5));\n"
    "    vec4 specular = texture2D(u_specularMap, v_specular) * u_specularColor;\n"
    "    vec4 colour = (specular * lookup + diffuse) * light * v_color;\n"
    "    colour.rgb = clamp(colour.rgb * u_gamma.rgb, 0.0, 1.0);\n"
    "    gl_FragColor = vec4(pow(colour.rgb, vec3(u_gamma.w)), colour.a);\n"
    "}\n";

// Plain textures: linear filtering, no mip levels.
GLuint PlainTexture(GLenum target, int width, int height, const byte rgba[4]) {
    // Every texel gets the same four bytes, so the contents are uniform while the sampling work
    // remains that of a real texture.
    std::vector<byte> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = rgba[i % 4];
    }
    GLuint texture = 0;
    qgl.GenTextures(1, &texture);
    qgl.BindTexture(target, texture);
    // A cube map needs all six faces at one square size to be complete. The face enumerants are
    // consecutive from POSITIVE_X, so adding f visits each, and all receive the same pixels.
    const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (int f = 0; f < faces; f++) {
        const GLenum face = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : target;
        qgl.TexImage2D(face, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // GL's default minification filter expects mip levels. With only level 0 uploaded, leaving it
    // in place would make the texture incomplete.
    qgl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    qgl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    qgl.TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qgl.TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Builds the single-program version from the scene's own light, view and matrices, so BuildScene
// must have run. False means that linking failed or that GL reported an error.
bool LoadEquivProgram() {
    scene_t& s = *scene;
    const GLuint program = qgl.CreateProgram();
    qgl.AttachShader(program, R_CreateShader(0x8B31, EQUIV_VERTEX));
    qgl.AttachShader(program, R_CreateShader(0x8B30, EQUIV_FRAGMENT));
    const char* attributes[] = {"attr_Vertex",    "attr_Normal",   "attr_Tangent",
                                "attr_Bitangent", "attr_TexCoord", "attr_Color"};
    // Locations take effect at link time, so they are bound before LinkProgram. DrawEquiv feeds
    // attributes by these numbers, and its offsets must keep the same order.
    for (GLuint i = 0; i < 6; i++) {
        qgl.BindAttribLocation(program, i, attributes[i]);
    }
    qgl.LinkProgram(program);
    GLint linked = 0;
    qgl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        return false;
    }
    s.equivProgram = program;
    // Uniform calls act on the program in use, so it stays current until all the values below are
    // set.
    qgl.UseProgram(program);
    const char* samplers[] = {"u_normalCube", "u_bump",        "u_falloffMap", "u_lightMap",
                              "u_diffuseMap", "u_specularMap", "u_table"};
    // Sampler i reads texture unit i, and DrawEquiv binds equivTextures[i] to that unit. The
    // names, the textures and the loop there must keep one order, with the cube map at 0.
    for (int i = 0; i < 7; i++) {
        qgl.Uniform1i(qgl.GetUniformLocation(program, samplers[i]), i);
    }
    // Multiplies projection by modelview, both column-major. With the identity modelview the
    // product is the projection itself, which lets this shader reach the depth that the fixed
    // pipeline wrote.
    float mvp[16];
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += s.view.projectionMatrix[k * 4 + row] * s.space.modelViewMatrix[column * 4 + k];
            }
            mvp[column * 4 + row] = sum;
        }
    }
    qgl.UniformMatrix4fv(qgl.GetUniformLocation(program, "u_mvp"), 1, GL_FALSE, mvp);
    const vxVec4 light(s.light.lightOrigin.x, s.light.lightOrigin.y, s.light.lightOrigin.z, 1.0f);
    const vxVec3& eye = s.view.renderView.viewOrigin;
    const vxVec4 view(eye.x, eye.y, eye.z, 1.0f);
    qgl.Uniform4fv(qgl.GetUniformLocation(program, "u_light"), 1, &light.x);
    qgl.Uniform4fv(qgl.GetUniformLocation(program, "u_view"), 1, &view.x);
    // The names follow the order of lightProject: s, t, q, then falloff. Swapping two would feed a
    // wrong plane without any GL error.
    const char* planes[] = {"u_projS", "u_projT", "u_projQ", "u_falloff"};
    for (int i = 0; i < 4; i++) {
        const vxPlane& p = s.light.lightProject[i];
        const float v[4] = {p.a, p.b, p.c, p.d};
        qgl.Uniform4fv(qgl.GetUniformLocation(program, planes[i]), 1, v);
    }
    const float one[4] = {1, 1, 1, 1};
    // The first three values scale the colour and the fourth is the exponent, so all ones leave
    // the picture unchanged while the shader still runs its pow.
    const float gamma[4] = {1, 1, 1, 1};
    qgl.Uniform4fv(qgl.GetUniformLocation(program, "u_diffuseColor"), 1, one);
    qgl.Uniform4fv(qgl.GetUniformLocation(program, "u_specularColor"), 1, one);
    qgl.Uniform4fv(qgl.GetUniformLocation(program, "u_gamma"), 1, gamma);
    qgl.UseProgram(0);

    // As a normal, 128 decodes to about 0.004 and 255 to 1, so up points almost straight along z.
    // The black specular map cancels the specular term, matching the scene's surface, which has no
    // specular stage, though its fetches are still made.
    const byte up[4] = {128, 128, 255, 255}, white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    s.equivTextures[0] = PlainTexture(GL_TEXTURE_CUBE_MAP, 32, 32, up);
    s.equivTextures[1] = PlainTexture(GL_TEXTURE_2D, 16, 16, up);
    s.equivTextures[2] = PlainTexture(GL_TEXTURE_2D, 8, 8, white);
    s.equivTextures[3] = PlainTexture(GL_TEXTURE_2D, 8, 8, white);
    s.equivTextures[4] = PlainTexture(GL_TEXTURE_2D, 8, 8, white);
    s.equivTextures[5] = PlainTexture(GL_TEXTURE_2D, 8, 8, black);
    s.equivTextures[6] = PlainTexture(GL_TEXTURE_2D, 256, 1, white);
    return qgl.GetError() == GL_NO_ERROR;
}

// Binds the seven textures and six attributes, draws the quad once and undoes its bindings, so the
// benchmarks that follow do not inherit them.
void DrawEquiv() {
    scene_t& s = *scene;
    GL_State(GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK | GLSTATE_DEPTHFUNC_EQUAL);
    qgl.UseProgram(s.equivProgram);
    for (int i = 0; i < 7; i++) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        qgl.BindTexture(i == 0 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, s.equivTextures[i]);
    }
    const auto* base = static_cast<const unsigned char*>(vertexCache.Position(s.tri.ambientCache));
    const int stride = sizeof(vxDrawVert);
    // The bitangent is the second element of tangents, one vxVec3 after the first. The five
    // offsets match attribute locations 0 to 4.
    const size_t offsets[5] = {offsetof(vxDrawVert, position), offsetof(vxDrawVert, normal),
                               offsetof(vxDrawVert, tangents), offsetof(vxDrawVert, tangents) + sizeof(vxVec3),
                               offsetof(vxDrawVert, texCoord)};
    for (GLuint i = 0; i < 5; i++) {
        qgl.EnableVertexAttribArray(i);
        // Location 4 is the texture coordinate with two floats, and the others have three.
        qgl.VertexAttribPointer(i, i == 4 ? 2 : 3, GL_FLOAT, GL_FALSE, stride, base + offsets[i]);
    }
    qgl.EnableVertexAttribArray(5);
    // Colour is stored as bytes and normalised on the way in, so 255 reaches the shader as 1.0.
    qgl.VertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(vxDrawVert, color));
    RB_DrawElementsWithCounters(&s.tri);
    for (GLuint i = 0; i < 6; i++) {
        qgl.DisableVertexAttribArray(i);
    }
    // Runs downwards so that unit 0 is the active one at the end, with every unit's binding
    // cleared.
    for (int i = 6; i >= 0; i--) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        qgl.BindTexture(i == 0 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0);
    }
    qgl.UseProgram(0);
}

// Counts the samples of one draw that pass the depth test. Asking for the result makes GL wait
// until the draw has finished, which is acceptable here because it happens during start-up and not
// in a timed loop.
GLuint CountFragments(void (*draw)()) {
    GLuint query = 0;
    gl.GenQueries(1, &query);
    gl.BeginQuery(SAMPLES_PASSED, query);
    draw();
    gl.EndQuery(SAMPLES_PASSED);
    GLuint samples = 0;
    gl.GetQueryObjectuiv(query, QUERY_RESULT, &samples);
    return samples;
}

// Does all the preparation once and remembers the outcome. The scene pointer is null until this
// has run, so every benchmark calls it first and skips when it returns false.
bool StartGL() {
    static int started = -1;
    if (started >= 0) {
        return started == 1;
    }
    started = 0;
    // The scene, viewport and expected fragment count are built for a width of W, so a window that
    // came up at another width is refused.
    if (!Bench_StartRenderSystem() || !glConfig.allowARB2Path || glConfig.vidWidth != W) {
        return false;
    }
    scene = new scene_t;
    const bool ok = Fetch(gl.BindProgramARB, "glBindProgramARB") && Fetch(gl.ProgramStringARB, "glProgramStringARB") &&
                    Fetch(gl.VertexPointer, "glVertexPointer") && Fetch(gl.DrawElements, "glDrawElements") &&
                    Fetch(gl.GenQueries, "glGenQueries") && Fetch(gl.BeginQuery, "glBeginQuery") &&
                    Fetch(gl.EndQuery, "glEndQuery") && Fetch(gl.GetQueryObjectuiv, "glGetQueryObjectuiv") &&
                    Fetch(gl.ActiveTexture, "glActiveTexture");
    if (!ok || !LoadFillPrograms()) {
        return false;
    }
    BuildScene();
    // Pending GLSL programs are linked before allowGLSLPath is read, and before the first draw, so
    // that linking is not timed.
    R_LinkPendingGLSLPrograms();
    if (!glConfig.allowGLSLPath || !LoadEquivProgram()) {
        return false;
    }

    RB_SetDefaultGLState();
    // Both faces are drawn, so the quad's winding cannot remove it.
    GL_Cull(CT_TWO_SIDED);
    SetUpView();
    qgl.ClearColor(0, 0, 0, 0);
    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // With colour and alpha masked, this draw is there for its depth alone. The passes after it
    // test for EQUAL against that depth, so it has to come after the clear and before the first
    // count.
    GL_State(GLSTATE_COLORMASK | GLSTATE_ALPHAMASK | GLSTATE_DEPTHFUNC_LESS);
    DrawQuad();
    // Each pass must cover all 1024 x 768 = 786,432 pixels. A pass whose depth did not match
    // exactly would count fewer, and comparing its time with the others would mean nothing, so any
    // difference makes every benchmark here skip.
    scene->ourFragments = CountFragments(RB_ARB2_DrawInteractions);
    scene->fillFragments = CountFragments(DrawFill);
    scene->equivFragments = CountFragments(DrawEquiv);
    started = scene->ourFragments == static_cast<GLuint>(W * H) && scene->fillFragments == scene->ourFragments &&
              scene->equivFragments == scene->ourFragments;
    return started == 1;
}

void BM_InteractionPass_ours(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the ARB2 path");
        return;
    }
    SetUpView();
    // Nothing is cleared between iterations. The depth from start-up stays valid for the EQUAL
    // test, so each iteration shades the same fragments again.
    for (auto _ : state) {
        RB_ARB2_DrawInteractions();
        qgl.Finish();
    }
    state.counters["fragments"] = static_cast<double>(scene->ourFragments);
}
BENCHMARK(BM_InteractionPass_ours)->Unit(benchmark::kMillisecond);

// The lower end of the comparison: the same fragments, blend and depth test, with a constant
// colour and no texture fetches.
void BM_InteractionPass_fill(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the ARB2 path");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        DrawFill();
        qgl.Finish();
    }
    state.counters["fragments"] = static_cast<double>(scene->fillFragments);
}
BENCHMARK(BM_InteractionPass_fill)->Unit(benchmark::kMillisecond);

void BM_InteractionPass_equiv(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the ARB2 and GLSL paths");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        DrawEquiv();
        qgl.Finish();
    }
    // The count comes from start-up and not from the timed loop, which runs without a query.
    state.counters["fragments"] = static_cast<double>(scene->equivFragments);
}
BENCHMARK(BM_InteractionPass_equiv)->Unit(benchmark::kMillisecond);

// The same frame through the GLSL interaction programs, beside the ARB2 path drawing it.
void BM_GlslInteractions_ours(benchmark::State& state) {
    // This pass has no fragment count of its own, as StartGL measures only the ARB2, fill and
    // equivalent draws.
    if (!StartGL() || !glConfig.allowGLSLPath) {
        state.SkipWithError("no GL context with the GLSL and ARB2 paths");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        RB_GLSL_DrawInteractions();
        qgl.Finish();
    }
}
BENCHMARK(BM_GlslInteractions_ours)->Unit(benchmark::kMillisecond);

// Times the same call as BM_InteractionPass_ours, repeated under this name so that the GLSL figure
// has its ARB2 partner next to it.
void BM_GlslInteractions_arb2(benchmark::State& state) {
    if (!StartGL() || !glConfig.allowGLSLPath) {
        state.SkipWithError("no GL context with the GLSL and ARB2 paths");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        RB_ARB2_DrawInteractions();
        qgl.Finish();
    }
}
BENCHMARK(BM_GlslInteractions_arb2)->Unit(benchmark::kMillisecond);

}  // namespace
