// Mega-texture streaming on llvmpipe: a file built by "MakeMegaTexture" from a generated TGA,
// the tiles that land in each level image's 4 x 4 window for a view origin, a one-tile move
// reloading one column, and a quad drawn with "megaTexture.vfp" taking its colour from the
// right level.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/files/FileSystemLocal.h"
#include "renderer/Image.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/MegaTexture.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/TempFolder.h"

namespace {

const int SIDE = 1024;  // 8 x 8 tiles: a streamed level of 8 x 8 and a resident one of 4 x 4
const int IMAGE = 512;

// Red and green climb across and down the source; blue names the level-0 tile.
uint8_t SourceTexel(int x, int y, int c) {
    switch (c) {
        case 0: return static_cast<uint8_t>(x >> 2);
        case 1: return static_cast<uint8_t>(y >> 2);
        case 2: return static_cast<uint8_t>(((x >> 7) + (y >> 7) * 8) * 4);
        default: return 255;
    }
}

// Texel (x, y) of tile (tx, ty) of level 0 or 1 as the builder makes it; zero off the level.
void ExpectedTexel(int level, int tx, int ty, int x, int y, uint8_t out[4]) {
    const int tiles = SIDE / 128 >> level;
    if (tx < 0 || ty < 0 || tx >= tiles || ty >= tiles) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const int sx = tx * 128 + x, sy = ty * 128 + y;
    for (int c = 0; c < 4; c++) {
        if (level == 0) {
            out[c] = SourceTexel(sx, sy, c);
        } else {
            const int sum = SourceTexel(2 * sx, 2 * sy, c) + SourceTexel(2 * sx + 1, 2 * sy, c) +
                            SourceTexel(2 * sx, 2 * sy + 1, c) + SourceTexel(2 * sx + 1, 2 * sy + 1, c);
            out[c] = static_cast<uint8_t>(sum >> 2);
        }
    }
}

std::string SourceTga() {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(SIDE & 0xFF);
    t[13] = static_cast<char>(SIDE >> 8);
    t[14] = static_cast<char>(SIDE & 0xFF);
    t[15] = static_cast<char>(SIDE >> 8);
    t[16] = 24;
    t.reserve(18 + SIDE * SIDE * 3);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            t += static_cast<char>(SourceTexel(x, y, 2));
            t += static_cast<char>(SourceTexel(x, y, 1));
            t += static_cast<char>(SourceTexel(x, y, 0));
        }
    }
    return t;
}

std::string ShippedProgram() {
    std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/glprogs/megaTexture.vfp", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MegaTextureStreamTest : public RenderSystemTest {
protected:
    void SetUp() override {
        root = vxTempFolder::Create("vx_megastream");
        ASSERT_FALSE(root.empty());
        fileSystem = &fileSystemLocal;
        vxLib::fileSystem = &fileSystemLocal;
        fs_basepath.SetString((root + "/basepath").c_str());
        fs_savepath.SetString((root + "/save").c_str());
        fs_configpath.SetString((root + "/config").c_str());
        fs_devpath.SetString("");
        fs_cdpath.SetString("");
        fs_game.SetString("");
        fs_game_base.SetString("");
        fs_caseSensitiveOS.SetBool(true);
        Put("basepath/base/default.cfg", "// defaults\n");
        Put("basepath/base/glprogs/megaTexture.vfp", ShippedProgram());
        Put("basepath/base/megatextures/land.tga", SourceTga());
        fileSystemLocal.Init();
        savedGamma = cvarSystem->GetCVarString("r_gammaInShader");
        cvarSystem->SetCVarString("r_gammaInShader", "0");
        RenderSystemTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        vxCmdArgs args;
        args.TokenizeString("MakeMegaTexture land", false);
        vxMegaTexture::MakeMegaTexture_f(args);
        mega = new vxMegaTexture;
        ASSERT_TRUE(mega->InitFromMegaFile("land")) << testCommon.printed;
        ASSERT_EQ(mega->numLevels, 2);
        // A square whose texture coordinates run with x and y over the whole mega-texture.
        for (int i = 0; i < 4; i++) {
            const float s = (i & 1) ? 1.0f : 0.0f, t = (i & 2) ? 1.0f : 0.0f;
            memset(static_cast<void*>(&verts[i]), 0, sizeof(verts[i]));
            verts[i].position.Set(s * SIDE, t * SIDE, 0.0f);
            verts[i].texCoord.Set(s, t);
        }
        surface = triSurf_t{};
        surface.numVerts = 4;
        surface.verts = verts;
        mega->SetMappingForSurface(&surface);
    }
    void TearDown() override {
        delete mega;
        r_showMegaTexture.SetBool(false);
        cvarSystem->SetCVarString("r_gammaInShader", savedGamma.c_str());
        RenderSystemTest::TearDown();
        fileSystemLocal.Shutdown(false);
        EXPECT_TRUE(vxTempFolder::RemoveTree(root));
    }

    void Put(const std::string& name, const std::string& bytes) {
        const std::string path = root + "/" + name;
        for (size_t at = path.find('/', root.size() + 1); at != std::string::npos; at = path.find('/', at + 1)) {
            mkdir(path.substr(0, at).c_str(), 0777);
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::vector<uint8_t> LevelImage(int level) {
        std::vector<uint8_t> texels(IMAGE * IMAGE * 4);
        GL_SelectTexture(0);
        mega->levels[level].image->Bind();
        qgl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
    static const uint8_t* Texel(const std::vector<uint8_t>& image, int x, int y) {
        return &image[(static_cast<size_t>(y) * IMAGE + x) * 4];
    }

    // Every slot of a level image holds the tile the window names for it. The images are made
    // from an opaque fill colour, so GL keeps them without alpha: colour is compared.
    void ExpectWindow(int level, int cornerX, int cornerY) {
        const std::vector<uint8_t> image = LevelImage(level);
        for (int sx = 0; sx < 4; sx++) {
            for (int sy = 0; sy < 4; sy++) {
                const int tx = cornerX + ((sx - cornerX) & 3), ty = cornerY + ((sy - cornerY) & 3);
                EXPECT_EQ(mega->levels[level].tileMap[sx][sy][0], tx);
                EXPECT_EQ(mega->levels[level].tileMap[sx][sy][1], ty);
                for (int y : {0, 57, 127}) {
                    for (int x : {0, 90, 127}) {
                        uint8_t want[4];
                        ExpectedTexel(level, tx, ty, x, y, want);
                        const uint8_t* got = Texel(image, sx * 128 + x, sy * 128 + y);
                        ASSERT_EQ(memcmp(got, want, 3), 0)
                            << "level " << level << " slot " << sx << "," << sy << " tile " << tx << "," << ty
                            << " texel " << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " "
                            << int(got[2]) << " " << int(got[3]);
                    }
                }
            }
        }
    }

    // A marker texel in a slot, to tell whether the slot is uploaded again.
    void Mark(int level, int slotX, int slotY) {
        static const uint8_t magenta[4] = {255, 0, 255, 255};
        GL_SelectTexture(0);
        mega->levels[level].image->Bind();
        qgl.TexSubImage2D(GL_TEXTURE_2D, 0, slotX * 128 + 5, slotY * 128 + 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
    }
    bool Marked(int level, int slotX, int slotY) {
        const std::vector<uint8_t> image = LevelImage(level);
        const uint8_t* t = Texel(image, slotX * 128 + 5, slotY * 128 + 5);
        return t[0] == 255 && t[1] == 0 && t[2] == 255;
    }

    // The whole mega-texture over the window, drawn with the program and the level images bound
    // for a view origin, read back before the swap; s runs with x, t with y from the bottom.
    std::vector<uint8_t> DrawQuad(const vxVec3& origin) {
        typedef void(APIENTRY * bindProgram_t)(GLenum, GLuint);
        const auto bindProgram = reinterpret_cast<bindProgram_t>(qgl.bindProgramARB);
        const int vp = R_FindARBProgram(GL_VERTEX_PROGRAM_TARGET, "megaTexture.vfp");
        const int fp = R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, "megaTexture.vfp");
        EXPECT_NE(vp, 0) << testCommon.printed;
        EXPECT_NE(fp, 0) << testCommon.printed;
        EXPECT_EQ(testCommon.printed.find("GL_PROGRAM_ERROR"), std::string::npos) << testCommon.printed;
        qgl.Viewport(0, 0, 640, 480);
        for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST}) {
            qgl.Disable(cap);
        }
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        qgl.MatrixMode(GL_PROJECTION);
        qgl.LoadMatrixf(identity);
        qgl.MatrixMode(GL_MODELVIEW);
        qgl.LoadMatrixf(identity);
        qgl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        qgl.Clear(GL_COLOR_BUFFER_BIT);
        qgl.Enable(GL_VERTEX_PROGRAM_TARGET);
        qgl.Enable(GL_FRAGMENT_PROGRAM_TARGET);
        bindProgram(GL_VERTEX_PROGRAM_TARGET, static_cast<GLuint>(vp));
        bindProgram(GL_FRAGMENT_PROGRAM_TARGET, static_cast<GLuint>(fp));
        mega->BindForViewOrigin(origin);
        qgl.Color4f(1, 1, 1, 1);
        qgl.Begin(GL_QUADS);
        qgl.TexCoord2f(0, 0);
        qgl.Vertex2f(-1, -1);
        qgl.TexCoord2f(1, 0);
        qgl.Vertex2f(1, -1);
        qgl.TexCoord2f(1, 1);
        qgl.Vertex2f(1, 1);
        qgl.TexCoord2f(0, 1);
        qgl.Vertex2f(-1, 1);
        qgl.End();
        mega->Unbind();
        qgl.Disable(GL_VERTEX_PROGRAM_TARGET);
        qgl.Disable(GL_FRAGMENT_PROGRAM_TARGET);
        std::vector<uint8_t> pixels(640 * 480 * 4);
        qgl.ReadBuffer(GL_BACK);
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl.ReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The pixel drawn where the quad has texture coordinates (s, t).
    static const uint8_t* AtSt(const std::vector<uint8_t>& pixels, float s, float t) {
        const int x = static_cast<int>(s * 640), y = static_cast<int>(t * 480);
        return &pixels[(static_cast<size_t>(y) * 640 + x) * 4];
    }

    std::string root;
    std::string savedGamma;
    vxMegaTexture* mega = nullptr;
    vxDrawVert verts[4];
    triSurf_t surface{};
};

// x 600 lies in tile 4.7 of level 0: the window starts at tile 3, so slot 3 holds tile 3 and
// slots 0 to 2 tiles 4 to 6; one tile on, tile 7 replaces tile 3 and nothing else is read.
const vxVec3 ORIGIN_A(600.0f, 300.0f, 0.0f);
const vxVec3 ORIGIN_B(728.0f, 300.0f, 0.0f);

TEST_F(MegaTextureStreamTest, TheWindowHoldsTheTilesAroundTheViewAndAMoveReloadsOneColumn) {
    GL_SelectTexture(0);
    mega->SetViewOrigin(ORIGIN_A);
    EXPECT_FLOAT_EQ(mega->levels[0].parms[0], -0.75f);
    EXPECT_FLOAT_EQ(mega->levels[0].parms[1], 0.0f);
    EXPECT_FLOAT_EQ(mega->levels[0].parms[3], 2.0f);
    EXPECT_FLOAT_EQ(mega->levels[1].parms[3], 0.25f);
    ExpectWindow(0, 3, 0);
    ExpectWindow(1, 0, 0);

    for (int sy = 0; sy < 4; sy++) {
        for (int sx = 0; sx < 4; sx++) {
            Mark(0, sx, sy);
        }
        Mark(1, 0, sy);
    }
    mega->SetViewOrigin(ORIGIN_B);
    EXPECT_FLOAT_EQ(mega->levels[0].parms[0], -1.0f);
    for (int sy = 0; sy < 4; sy++) {
        for (int sx = 0; sx < 3; sx++) {
            EXPECT_TRUE(Marked(0, sx, sy)) << "slot " << sx << "," << sy << " was uploaded again";
        }
        EXPECT_FALSE(Marked(0, 3, sy));
        EXPECT_TRUE(Marked(1, 0, sy)) << "the resident level was uploaded again";
    }
    // Slot 3 of each row now holds tile 7 of that row.
    const std::vector<uint8_t> image = LevelImage(0);
    for (int sy = 0; sy < 4; sy++) {
        uint8_t want[4];
        ExpectedTexel(0, 7, sy, 64, 64, want);
        EXPECT_EQ(memcmp(Texel(image, 3 * 128 + 64, sy * 128 + 64), want, 3), 0) << sy;
        EXPECT_EQ(mega->levels[0].tileMap[3][sy][0], 7);
    }
}

TEST_F(MegaTextureStreamTest, AtTheEdgeTheWindowReachesPastTheLevelAsEmptyTiles) {
    GL_SelectTexture(0);
    mega->SetViewOrigin(vxVec3(1000.0f, 20.0f, 0.0f));  // tile 7.8 across, 0.16 down
    // Corners 6 and -1: tiles 8 and 9 across and row -1 are off the level, transparent black.
    ExpectWindow(0, 6, -1);
}

TEST_F(MegaTextureStreamTest, TheProgramCompilesAndTakesTheFinestLevelInsideItsWindow) {
    // With the level images replaced by white (coarsest) and black (level 0), the quad shows
    // where the program takes level 0: its window less half a tile, tiles 3.5 to 6.5 across
    // and 0.5 to 3.5 down.
    r_showMegaTexture.SetBool(true);
    const std::vector<uint8_t> shown = DrawQuad(ORIGIN_A);
    struct stCase_t {
        float s, t;
        int value;
    } cases[] = {
        {5.0f / 8, 2.0f / 8, 0},   {3.7f / 8, 0.7f / 8, 0},   {6.3f / 8, 3.3f / 8, 0},
        {3.3f / 8, 2.0f / 8, 255}, {6.7f / 8, 2.0f / 8, 255}, {5.0f / 8, 0.3f / 8, 255},
        {5.0f / 8, 3.7f / 8, 255}, {1.0f / 8, 6.0f / 8, 255}, {7.5f / 8, 7.5f / 8, 255},
    };
    for (const stCase_t& c : cases) {
        const uint8_t* p = AtSt(shown, c.s, c.t);
        EXPECT_EQ(p[0], c.value) << c.s * 8 << "," << c.t * 8;
        EXPECT_EQ(p[2], c.value) << c.s * 8 << "," << c.t * 8;
    }

    // With the tiles themselves, every place shows the texels of its own tile; blue names it.
    r_showMegaTexture.SetBool(false);
    const std::vector<uint8_t> drawn = DrawQuad(ORIGIN_A);
    for (float s : {0.7f, 2.3f, 4.6f, 5.4f, 7.2f}) {
        for (float t : {0.8f, 2.6f, 4.4f, 6.7f}) {
            const uint8_t* p = AtSt(drawn, s / 8, t / 8);
            const int x = static_cast<int>(s * 128), y = static_cast<int>(t * 128);
            EXPECT_NEAR(p[0], SourceTexel(x, y, 0), 3) << s << "," << t;
            EXPECT_NEAR(p[1], SourceTexel(x, y, 1), 3) << s << "," << t;
            EXPECT_NEAR(p[2], SourceTexel(x, y, 2), 1) << s << "," << t;
        }
    }

    // The fragment program also compiles with the gamma correction written into it.
    cvarSystem->SetCVarString("r_gammaInShader", "1");
    testCommon.Reset();
    R_ReloadARBPrograms();
    cvarSystem->SetCVarString("r_gammaInShader", "0");
    const std::string& log = testCommon.printed;
    EXPECT_EQ(log.find("GL_PROGRAM_ERROR"), std::string::npos) << log;
    const std::string loaded = "Loading external shader ARB2 == glprogs/megaTexture.vfp\n\n";
    const size_t first = log.find(loaded);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(loaded, first + 1), std::string::npos) << log;
}

}  // namespace
