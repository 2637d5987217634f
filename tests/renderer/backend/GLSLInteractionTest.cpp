// One interaction record drawn through the GLSL interaction programs on llvmpipe: a quad facing
// a light straight above it, read back against the light model worked out here per pixel, for
// the three vertex-colour modes and both light models.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/RenderSystemFixture.h"

namespace {

const int W = 640;
const int H = 480;
// The bump texel: x and y in alpha and green, z in blue.
const unsigned char BUMP[4] = {0, 128, 255, 128};

void Solid(vxImage* image, const unsigned char rgba[4]) {
    std::vector<unsigned char> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        memcpy(&pixels[i], rgba, 4);
    }
    R_CreateImage(image, pixels.data(), 16, 16, FILTER_NEAREST, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
}
void BumpImage(vxImage* image) { Solid(image, BUMP); }
void WhiteImage(vxImage* image) {
    static const unsigned char white[4] = {255, 255, 255, 255};
    Solid(image, white);
}
void BlackImage(vxImage* image) {
    static const unsigned char black[4] = {0, 0, 0, 255};
    Solid(image, black);
}

struct expected_t {
    double r, g, b;
};

class GLSLInteractionTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(glConfig.allowGLSLPath);
        R_LinkPendingGLSLPrograms();
        memset(static_cast<void*>(&view), 0, sizeof(view));
        memset(static_cast<void*>(&entity), 0, sizeof(entity));
        memset(static_cast<void*>(&tri), 0, sizeof(tri));
        memset(static_cast<void*>(&surf), 0, sizeof(surf));
        memset(static_cast<void*>(&din), 0, sizeof(din));
        // Identity matrices: the quad's coordinates are clip coordinates.
        for (int i = 0; i < 4; i++) {
            view.projectionMatrix[i * 5] = 1.0f;
            entity.modelViewMatrix[i * 5] = 1.0f;
            entity.modelMatrix[i * 5] = 1.0f;
        }
        view.viewport.x2 = W - 1;
        view.viewport.y2 = H - 1;
        for (int i = 0; i < 4; i++) {
            vxDrawVert& v = verts[i];
            memset(static_cast<void*>(&v), 0, sizeof(v));
            v.position = vxVec3(i == 1 || i == 2 ? 1.0f : -1.0f, i >= 2 ? 1.0f : -1.0f, 0.0f);
            v.texCoord = vxVec2(v.position.x * 0.5f + 0.5f, v.position.y * 0.5f + 0.5f);
            v.normal = vxVec3(0, 0, 1);
            v.tangents[0] = vxVec3(1, 0, 0);
            v.tangents[1] = vxVec3(0, 1, 0);
            v.color[0] = 255;
            v.color[3] = 255;
        }
        vertexCache.Alloc(verts, sizeof(verts), &tri.ambientCache);
        tri.numVerts = 4;
        tri.verts = verts;
        tri.numIndexes = 6;
        tri.indexes = indexes;
        surf.geometry = &tri;
        surf.viewEntity = &entity;

        din.surf = &surf;
        din.bumpImage = imageManager->ImageFromFunction("_glslTestBump", BumpImage);
        din.lightImage = imageManager->ImageFromFunction("_glslTestWhite", WhiteImage);
        din.lightFalloffImage = din.lightImage;
        din.diffuseImage = din.lightImage;
        din.specularImage = imageManager->ImageFromFunction("_glslTestBlack", BlackImage);
        blackImage = din.specularImage;
        din.diffuseColor = vxVec4(1.0f, 0.5f, 0.25f, 1.0f);
        din.localLightOrigin = vxVec4(0, 0, 1, 0);
        din.localViewOrigin = vxVec4(0, 0, 1, 1);
        din.lightProjection[0] = vxVec4(0, 0, 0, 0.5f);
        din.lightProjection[1] = vxVec4(0, 0, 0, 0.5f);
        din.lightProjection[2] = vxVec4(0, 0, 0, 1.0f);
        din.lightProjection[3] = vxVec4(0, 0, 0, 0.5f);
        din.lightProjectionBounds = RB_LightProjectionBounds(nullptr);
        din.bumpMatrix[0] = din.diffuseMatrix[0] = din.specularMatrix[0] = vxVec4(1, 0, 0, 0);
        din.bumpMatrix[1] = din.diffuseMatrix[1] = din.specularMatrix[1] = vxVec4(0, 1, 0, 0);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            GL_UseProgram(nullptr);
            vertexCache.Free(tri.ambientCache);
            // The textures go with this context; the records stay for the next one.
            for (vxImage* image : {din.bumpImage, din.lightImage, blackImage}) {
                image->Purge(false);
            }
            backEnd.currentView = nullptr;
            backEnd.currentEntity = nullptr;
            glslUsePhong = true;
            glslSpecularExponent = 4.0f;
        }
        RenderSystemTest::TearDown();
    }

    // What the chain set-up does before each record: state, program, arrays, matrix.
    std::vector<unsigned char> Draw(const shaderProgram_t* program) {
        backEnd.currentView = &view;
        RB_SetDefaultGLState();
        qgl.Viewport(0, 0, W, H);
        qgl.Scissor(0, 0, W, H);
        qgl.ClearColor(0, 0, 0, 0);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GL_Cull(CT_TWO_SIDED);
        GL_State(GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK | GLSTATE_DEPTHFUNC_ALWAYS);
        GL_UseProgram(program);
        const glslLocation_t attributes[] = {&shaderProgram_t::attr_TexCoord,  &shaderProgram_t::attr_Tangent,
                                             &shaderProgram_t::attr_Bitangent, &shaderProgram_t::attr_Normal,
                                             &shaderProgram_t::attr_Vertex,    &shaderProgram_t::attr_Color};
        for (glslLocation_t a : attributes) {
            GL_EnableVertexAttribArray(a);
        }
        auto* base = static_cast<const unsigned char*>(vertexCache.Position(tri.ambientCache));
        GL_VertexAttribPointer(&shaderProgram_t::attr_Normal, 3, GL_FLOAT, false, 60, base + 20);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Bitangent, 3, GL_FLOAT, false, 60, base + 44);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Tangent, 3, GL_FLOAT, false, 60, base + 32);
        GL_VertexAttribPointer(&shaderProgram_t::attr_TexCoord, 2, GL_FLOAT, false, 60, base + 12);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Vertex, 3, GL_FLOAT, false, 60, base + 0);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Color, 4, GL_UNSIGNED_BYTE, false, 60, base + 56);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        GL_UniformMatrix4fv(&shaderProgram_t::modelViewProjectionMatrix, identity);
        testCommon.Reset();
        RB_GLSL_DrawInteraction(&din);
        for (glslLocation_t a : attributes) {
            GL_DisableVertexAttribArray(a);
        }
        GL_UseProgram(nullptr);
        std::vector<unsigned char> pixels(W * H * 4);
        qgl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The light model at clip position (x, y) on the quad; colour before the vertex colour.
    static expected_t Model(double x, double y, bool phong, double exponent, const vxVec4& diffuse, double specular) {
        double n[3] = {BUMP[3] / 255.0 * 2 - 1, BUMP[1] / 255.0 * 2 - 1, BUMP[2] / 255.0 * 2 - 1};
        double l[3] = {-x, -y, 1};
        const double ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        for (double& c : l) {
            c /= ll;
        }
        if (phong) {
            const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& c : n) {
                c /= nl;
            }
        }
        const double ndotl = std::fmax(0.0, std::fmin(1.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]));
        double factor;
        if (phong) {
            // R = reflect(-L, N); V equals L here (light and eye at the same place).
            const double d = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
            double r[3];
            for (int i = 0; i < 3; i++) {
                r[i] = -l[i] + 2 * d * n[i];
            }
            factor = std::pow(std::fmax(0.0, r[0] * l[0] + r[1] * l[1] + r[2] * l[2]), exponent);
        } else {
            factor = std::pow(std::fmax(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]), exponent);
        }
        return {(diffuse.x + factor * specular) * ndotl, (diffuse.y + factor * specular) * ndotl,
                (diffuse.z + factor * specular) * ndotl};
    }

    // A colour as the programs write it: with gamma in the shaders, brightness and then gamma,
    // as on the ARB2 path.
    static double Shown(double colour) {
        if (!r_gammaInShader.GetBool()) {
            return std::fmin(1.0, colour);
        }
        return std::pow(std::fmin(1.0, colour * r_brightness.GetFloat()), 1.0 / r_gamma.GetFloat());
    }

    // Compares the pixels at clip positions along the quad with the model times the colour.
    void ExpectModel(const std::vector<unsigned char>& pixels, bool phong, double specular, const double colour[3],
                     const char* what) {
        const double points[][2] = {{0.0, 0.0}, {0.5, 0.0}, {-0.6, 0.4}, {0.8, -0.8}, {-0.3, -0.9}};
        for (const auto& p : points) {
            const int px = static_cast<int>((p[0] + 1) * 0.5 * W);
            const int py = static_cast<int>((p[1] + 1) * 0.5 * H);
            const double x = (px + 0.5) / W * 2 - 1;
            const double y = (py + 0.5) / H * 2 - 1;
            const expected_t e = Model(x, y, phong, glslSpecularExponent, din.diffuseColor, specular);
            const unsigned char* got = &pixels[(py * W + px) * 4];
            const double want[3] = {e.r * colour[0], e.g * colour[1], e.b * colour[2]};
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(got[c], Shown(want[c]) * 255.0, 2.0)
                    << what << " at (" << x << ", " << y << ") channel " << c;
            }
        }
    }

    viewDef_t view;
    viewEntity_t entity;
    triSurf_t tri;
    drawSurf_t surf;
    drawInteraction_t din;
    vxImage* blackImage = nullptr;
    vxDrawVert verts[4];
    int indexes[6] = {0, 1, 2, 0, 2, 3};
};

TEST_F(GLSLInteractionTest, DiffuseMatchesTheModelInEachVertexColourMode) {
    struct Case {
        int vertexColor;
        double colour[3];  // the vertex colour (1, 0, 0) as each mode applies it
        const char* what;
    } cases[] = {
        {0, {1, 1, 1}, "vertex colour ignored"},
        {1, {1, 0, 0}, "modulated"},
        {2, {0, 1, 1}, "inverse modulated"},
    };
    for (const Case& c : cases) {
        din.vertexColor = c.vertexColor;
        const std::vector<unsigned char> pixels = Draw(&interactionShader);
        ExpectModel(pixels, true, 0.0, c.colour, c.what);
    }
    EXPECT_EQ(testCommon.printed.find("GL_CheckErrors"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(backEnd.counters.drawElements > 0, true);
}

TEST_F(GLSLInteractionTest, SpecularFollowsTheLightModelAndExponent) {
    din.specularImage = din.lightImage;
    din.diffuseColor = vxVec4(0.1f, 0.1f, 0.1f, 1.0f);
    din.specularColor = vxVec4(0.25f, 0.25f, 0.25f, 1.0f);  // twice the texel: 0.5
    const double white[3] = {1, 1, 1};
    struct Case {
        const shaderProgram_t* program;
        bool phong;
        float exponent;
    } cases[] = {
        {&interactionShader, true, 4.0f},
        {&interactionBlinnPhongShader, false, 4.0f},
        {&interactionShader, true, 16.0f},
        {&interactionBlinnPhongShader, false, 1.0f},
    };
    for (const Case& c : cases) {
        glslSpecularExponent = c.exponent;
        const std::vector<unsigned char> pixels = Draw(c.program);
        ExpectModel(pixels, c.phong, 0.5, white, c.phong ? "Phong" : "Blinn-Phong");
    }
}

}  // namespace
