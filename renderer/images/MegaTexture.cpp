// Mega-texture streaming: each level keeps a 4 x 4 window of its tiles in a 512 x 512 image
// that wraps around, so a move of one tile reloads one row or column of four tiles.
#include "renderer/images/MegaTexture.h"

#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/GLimp.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/Image.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"

// Streams a large tiled picture from a .mega file into a few fixed-size images, one per detail
// level, centred on the viewer. InitFromMegaFile must succeed first, since it opens the file and
// lays out the levels. SetMappingForSurface then derives how a position maps to texture
// coordinates, and BindForViewOrigin uses that to refresh the levels before binding them and their
// vertex program parameters. Each level's tileMap remembers which tile sits in which slot, so
// unchanged slots cost neither a file read nor an upload.
vxCVar r_megaTextureLevel("r_megaTextureLevel", "0", CVF_INTEGER | CVF_RENDERER, "draw only a specific level");
vxCVar r_showMegaTexture("r_showMegaTexture", "0", CVF_BOOL | CVF_RENDERER, "display all the level images");
vxCVar r_showMegaTextureLabels("r_showMegaTextureLabels", "0", CVF_BOOL | CVF_RENDERER,
                               "draw colored blocks in each tile");
vxCVar r_skipMegaTexture("r_skipMegaTexture", "0", CVF_INTEGER | CVF_RENDERER, "only use the lowest level image");
vxCVar r_terrainScale("r_terrainScale", "3", CVF_INTEGER | CVF_RENDERER, "vertically scale USGS data");

namespace {

const int LEVEL_IMAGE_SIZE = 512;
// Lies far outside the tile coordinates a window reaches, so a slot holding it mismatches and gets
// loaded.
const int EMPTY_TILE = -99999;
const uint8_t FILL_COLORS[8][4] = {{0, 0, 0, 255},   {255, 0, 0, 255},   {0, 255, 0, 255},   {255, 255, 0, 255},
                                   {0, 0, 255, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
// Hands a colour to R_EmptyMegaLevelImage, whose signature has room for the image alone.
// InitFromMegaFile sets it just before asking for each level's image.
uint8_t fillColor[4] = {0, 0, 0, 255};

const unsigned GL_VERTEX_PROGRAM = 0x8620;
const unsigned GL_TEX_2D = 0x0DE1;
const unsigned GL_RGBA_FORMAT = 0x1908;
const unsigned GL_UNSIGNED_BYTE_TYPE = 0x1401;

void SetVertexProgramLocal(int index, const float value[4]) {
    typedef void(APIENTRY * localParameter_t)(GLenum, GLuint, const GLfloat*);
    // Looked up on the first call and kept. If the driver lacks the entry point, later calls
    // quietly do nothing.
    static const auto set = reinterpret_cast<localParameter_t>(GLimp_ExtensionPointer("glProgramLocalParameter4fvARB"));
    if (set) {
        set(GL_VERTEX_PROGRAM, static_cast<GLuint>(index), value);
    }
}

}  // namespace

// The level images start as their level's fill colour until tiles arrive.
void R_EmptyMegaLevelImage(vxImage* image) {
    const int texels = LEVEL_IMAGE_SIZE * LEVEL_IMAGE_SIZE;
    byte* data = static_cast<byte*>(R_StaticAlloc(texels * 4));
    for (int i = 0; i < texels; i++) {
        memcpy(data + i * 4, fillColor, 4);
    }
    R_CreateImage(image, data, LEVEL_IMAGE_SIZE, LEVEL_IMAGE_SIZE, FILTER_DEFAULT, false, REPEAT_WRAP,
                  DEPTH_HIGH_QUALITY);
    R_StaticFree(data);
}

vxTextureLevel::vxTextureLevel()
    : mega(nullptr), tileOffset(0), tilesWide(0), tilesHigh(0), image(nullptr), parms{0.0f, 0.0f, 0.0f, 0.0f} {
    for (auto& column : tileMap) {
        for (auto& slot : column) {
            slot[0] = slot[1] = EMPTY_TILE;
        }
    }
}

// The centre is in texture coordinates, 0 to 1 across the whole picture. With tilesWide 16,
// parms[3] is 4, so a centre of 0.5 scales to 2 windows; less half a window and times 4 tiles, the
// corner is tile 6. The window then covers tiles 6 to 9, around the centre at 8.
void vxTextureLevel::UpdateForCenter(const float center[2]) {
    int corner[2] = {0, 0};
    int offset[2] = {0, 0};
    if (tilesWide > 4 || tilesHigh > 4) {
        for (int i = 0; i < 2; i++) {
            const float scaled = parms[3] * center[i];
            const float global = static_cast<float>((static_cast<double>(scaled) - 0.5) * 4.0);
            corner[i] = static_cast<int>(global + 0.5f);
            // The mask also gives 0 to 3 for a negative corner: -2 & 3 is 2.
            offset[i] = corner[i] & 3;
        }
        // The window's corner in units of whole windows, negated: corner 6 gives -1.5.
        parms[0] = -corner[0] * 0.25f;
        parms[1] = -corner[1] * 0.25f;
    } else {
        // The whole level fits in the window, so the corner stays at 0 and nothing is reloaded
        // after the first pass.
        parms[0] = parms[1] = parms[3] = 0.25f;
    }
    // UpdateTile uploads to whatever image is bound, so this must come before the loop.
    image->Bind();
    for (int x = 0; x < 4; x++) {
        for (int y = 0; y < 4; y++) {
            // Picks the one tile in the window whose coordinates modulo 4 equal the slot's. For
            // corner 6 and offset 2, slots 0, 1, 2, 3 take tiles 8, 9, 6, 7. Moving on to corner 7
            // changes only slot 2, from tile 6 to tile 10.
            UpdateTile(x, y, corner[0] + ((x - offset[0]) & 3), corner[1] + ((y - offset[1]) & 3));
        }
    }
}

void vxTextureLevel::ReadTile(int globalX, int globalY, uint8_t* tile) const {
    // The window may hang over the level's edge, or be larger than a small level; those tiles
    // become zero in every channel, alpha included.
    if (globalX < 0 || globalX >= tilesWide || globalY < 0 || globalY >= tilesHigh) {
        memset(tile, 0, MEGA_BLOCK_SIZE);
        return;
    }
    // Headers are checked to keep every offset within 32 bits; a short read leaves grey.
    const int64_t block = static_cast<int64_t>(globalY) * tilesWide + tileOffset + globalX;
    memset(tile, 128, MEGA_BLOCK_SIZE);
    if (block < MEGA_MAX_BLOCKS &&
        mega->fileHandle->Seek(static_cast<int>(block * MEGA_BLOCK_SIZE), SEEK_FROM_START) == 0) {
        mega->fileHandle->Read(tile, MEGA_BLOCK_SIZE);
    }
}

// Expects the level's image to be bound already. The static tile buffer is shared by all levels,
// so calls must not overlap.
void vxTextureLevel::UpdateTile(int localX, int localY, int globalX, int globalY) {
    int* slot = tileMap[localX][localY];
    if (slot[0] == globalX && slot[1] == globalY) {
        return;
    }
    // A tile in the wrong slot would show at the wrong place once the image wraps.
    if ((globalX & 3) != localX || (globalY & 3) != localY) {
        common->Error("vxTextureLevel::UpdateTile: bad coordinate mod");
    }
    slot[0] = globalX;
    slot[1] = globalY;
    static uint8_t tile[MEGA_BLOCK_SIZE];
    ReadTile(globalX, globalY, tile);
    // Drawn before the mip chain is built, so the coloured block carries into the smaller levels
    // too.
    if (r_showMegaTextureLabels.GetBool()) {
        for (int y = 60; y < 68; y++) {
            for (int x = 60; x < 68; x++) {
                uint8_t* t = tile + (y * MEGA_TILE_SIZE + x) * 4;
                t[0] = static_cast<uint8_t>(localX * 255 / 4);
                t[1] = static_cast<uint8_t>(localY * 255 / 4);
                t[2] = 0;
                t[3] = 0;
            }
        }
    }
    qgl.TexSubImage2D(GL_TEX_2D, 0, localX * MEGA_TILE_SIZE, localY * MEGA_TILE_SIZE, MEGA_TILE_SIZE, MEGA_TILE_SIZE,
                      GL_RGBA_FORMAT, GL_UNSIGNED_BYTE_TYPE, tile);
    // The tile's own mip chain, built in place and uploaded beside its slot.
    int size = MEGA_TILE_SIZE;
    // Working in place is possible because each output texel lies at or before its four sources,
    // and later sources lie further on. The average rounds down: 10, 20, 30 and 41 give 25. The
    // loop ends after uploading a single texel for the tile.
    for (int level = 1; size > 1; level++) {
        const int half = size / 2;
        for (int y = 0; y < half; y++) {
            for (int x = 0; x < half; x++) {
                const uint8_t* a = tile + ((2 * y) * size + 2 * x) * 4;
                const uint8_t* b = a + size * 4;
                uint8_t* out = tile + (y * half + x) * 4;
                for (int c = 0; c < 4; c++) {
                    out[c] = static_cast<uint8_t>((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
                }
            }
        }
        size = half;
        qgl.TexSubImage2D(GL_TEX_2D, level, localX * size, localY * size, size, size, GL_RGBA_FORMAT,
                          GL_UNSIGNED_BYTE_TYPE, tile);
    }
}

vxMegaTexture::vxMegaTexture()
    : fileHandle(nullptr),
      currentTriMapping(nullptr),
      currentViewOrigin(0.0f, 0.0f, 0.0f),
      numLevels(0),
      header{0, 0, 0} {
    memset(localViewToTextureCenter, 0, sizeof(localViewToTextureCenter));
}

vxMegaTexture::~vxMegaTexture() {
    if (fileHandle) {
        fileSystem->CloseFile(fileHandle);
    }
}

bool vxMegaTexture::InitFromMegaFile(const char* fileBase) {
    vxStr name = "megaTextures/";
    name += fileBase;
    name.StripFileExtension();
    name += ".mega";
    fileHandle = fileSystem->OpenFileReadDefault(name.c_str());
    if (!fileHandle) {
        common->Printf("vxMegaTexture: failed to open %s\n", name.c_str());
        return false;
    }
    // Zeroed first, so a short read leaves zeros rather than stray bytes for the validity check.
    uint8_t bytes[MEGA_HEADER_SIZE] = {};
    fileHandle->Read(bytes, MEGA_HEADER_SIZE);
    header = R_ReadMegaHeader(bytes);
    if (!R_MegaHeaderIsValid(header)) {
        common->Printf("vxMegaTexture: bad header on %s\n", name.c_str());
        fileSystem->CloseFile(fileHandle);
        // Cleared so that the destructor does not close the file a second time.
        fileHandle = nullptr;
        return false;
    }
    currentTriMapping = nullptr;
    numLevels = 0;
    int w = header.tilesWide, h = header.tilesHigh;
    // Counted in tile-sized blocks; block 0 is left to the header.
    int first = 1;
    for (;;) {
        vxTextureLevel& level = levels[numLevels];
        level = vxTextureLevel();
        level.mega = this;
        level.tileOffset = first;
        level.tilesWide = w;
        level.tilesHigh = h;
        level.parms[0] = -1.0f;
        level.parms[1] = 0.0f;
        level.parms[2] = 0.0f;
        level.parms[3] = w * 0.25f;
        // Entry 0 is skipped, so the eight colours serve at most seven levels, as many as
        // BindForViewOrigin has units for.
        memcpy(fillColor, FILL_COLORS[numLevels + 1], 4);
        level.image =
            imageManager->ImageFromFunction(FormatTempString("MEGA_%s_%i", fileBase, numLevels), R_EmptyMegaLevelImage);
        numLevels++;
        if (w <= 4 && h <= 4) {
            break;
        }
        // Levels follow each other in the file, finest first, and odd sizes round up when halved.
        // A 16 x 8 picture has its levels at blocks 1, 129 and 161, sized 16 x 8, 8 x 4 and 4 x 2.
        first += w * h;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    // An unlikely position, so the first SetViewOrigin sees a change and loads the tiles.
    currentViewOrigin.Set(-100000000.0f, -100000000.0f, -100000000.0f);
    return true;
}

// Builds two linear functions of position, one per texture coordinate, from three corner vertices.
// The result is cached by pointer, so changing a surface's vertices in place does not recompute
// it.
void vxMegaTexture::SetMappingForSurface(const triSurf_t* tri) {
    if (tri == currentTriMapping) {
        return;
    }
    currentTriMapping = tri;
    if (!tri->verts) {
        return;
    }
    vxDrawVert origin, axis[2];
    origin.position.Zero();
    axis[0].position.Zero();
    axis[1].position.Zero();
    // Each candidate starts at the opposite corner of the 0 to 1 range, so that any vertex within
    // the range can replace it.
    origin.texCoord.Set(1.0f, 1.0f);
    axis[0].texCoord.Set(0.0f, 1.0f);
    axis[1].texCoord.Set(1.0f, 0.0f);
    for (int i = 0; i < tri->numVerts; i++) {
        const vxDrawVert& v = tri->verts[i];
        if (v.texCoord.x <= origin.texCoord.x && v.texCoord.y <= origin.texCoord.y) {
            origin = v;
        }
        if (v.texCoord.x >= axis[0].texCoord.x && v.texCoord.y <= axis[0].texCoord.y) {
            axis[0] = v;
        }
        if (v.texCoord.x <= axis[1].texCoord.x && v.texCoord.y >= axis[1].texCoord.y) {
            axis[1] = v;
        }
    }
    for (int i = 0; i < 2; i++) {
        const vxVec3 dir = axis[i].position - origin.position;
        const float lengthSqr = dir.LengthSqr();
        const float length = lengthSqr * vxMath::InvSqrt(lengthSqr);
        const float st = i == 0 ? axis[i].texCoord.x - origin.texCoord.x : axis[i].texCoord.y - origin.texCoord.y;
        // Coinciding vertices map every point to the origin's coordinate instead of to NaN.
        const float scale = lengthSqr > 0.0f ? st / (length * length) : 0.0f;
        // Projects onto the edge. If s runs from 0 to 1 over 1024 units along x, d.x is 1/1024,
        // and a point 512 units along gets 0.5.
        const vxVec3 d = dir * scale;
        const float originSt = i == 0 ? origin.texCoord.x : origin.texCoord.y;
        localViewToTextureCenter[i][0] = d.x;
        localViewToTextureCenter[i][1] = d.y;
        localViewToTextureCenter[i][2] = d.z;
        localViewToTextureCenter[i][3] = originSt - d * origin.position;
    }
}

void vxMegaTexture::SetViewOrigin(const vxVec3& viewOrigin) {
    if (r_showMegaTextureLabels.IsModified()) {
        r_showMegaTextureLabels.ClearModified();
        // Makes the comparison below fail even if the viewer stands still, so the emptied slots
        // are refilled with or without labels.
        currentViewOrigin.x = viewOrigin.x + 0.1f;
        for (int i = 0; i < numLevels; i++) {
            for (auto& column : levels[i].tileMap) {
                for (auto& slot : column) {
                    slot[0] = slot[1] = EMPTY_TILE;
                }
            }
        }
    }
    if (viewOrigin == currentViewOrigin) {
        return;
    }
    // Freezes tiles and parms as they are. Returning before the origin is stored lets a later call
    // still notice that the viewer has moved.
    if (r_skipMegaTexture.GetInteger() != 0) {
        return;
    }
    currentViewOrigin = viewOrigin;
    float center[2];
    for (int i = 0; i < 2; i++) {
        const float* p = localViewToTextureCenter[i];
        center[i] = p[0] * viewOrigin.x + p[1] * viewOrigin.y + p[2] * viewOrigin.z + p[3];
    }
    for (int i = 0; i < numLevels; i++) {
        levels[i].UpdateForCenter(center);
    }
}

void vxMegaTexture::BindForViewOrigin(const vxVec3& viewOrigin) {
    // Comes first because updating binds level images on the current texture unit and changes the
    // parms sent below.
    SetViewOrigin(viewOrigin);
    GL_SelectTexture(0);
    imageManager->borderClampImage->Bind();
    for (int i = 0; i < 7; i++) {
        GL_SelectTexture(1 + i);
        if (i < numLevels) {
            // Coarsest level first: with three levels, units 1, 2 and 3 get levels 2, 1 and 0.
            // Parameter i belongs to unit 1 + i.
            const vxTextureLevel& level = levels[numLevels - 1 - i];
            if (r_showMegaTexture.GetBool()) {
                (i & 1 ? imageManager->blackImage : imageManager->whiteImage)->Bind();
            } else {
                level.image->Bind();
            }
            SetVertexProgramLocal(i, level.parms);
        } else {
            // Units without a level still get an image and fixed parameters, so nothing left from
            // an earlier draw is used.
            imageManager->whiteImage->Bind();
            static const float unused[4] = {-2.0f, -2.0f, 0.0f, 1.0f};
            SetVertexProgramLocal(i, unused);
        }
    }
    static const float parm7[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SetVertexProgramLocal(7, parm7);
    const float parm8[4] = {1.0f, 1.0f, r_terrainScale.GetFloat(), 1.0f};
    SetVertexProgramLocal(8, parm8);
}

// Covers just the units that held levels; unit 0 and the white images beyond them stay bound.
void vxMegaTexture::Unbind() {
    for (int i = 0; i < numLevels; i++) {
        GL_SelectTexture(1 + i);
        vxImage::UnbindCurrentUnit();
    }
}
