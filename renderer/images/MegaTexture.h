// Mega-textures: one very large texture kept on disk as 128 x 128 tiles at several levels of
// detail, of which a window of 4 x 4 tiles per level is streamed into a 512 x 512 image as the
// view moves; and "MakeMegaTexture", which builds such a ".mega" file from a TGA image.
#ifndef VX_RENDERER_IMAGES_MEGATEXTURE_H
#define VX_RENDERER_IMAGES_MEGATEXTURE_H

#include <cstdint>

#include "core/math/Vector.h"

class vxCmdArgs;
class vxCVar;
class vxFile;
class vxImage;
class vxMegaTexture;
struct triSurf_t;

const int MEGA_BLOCK_SIZE = 65536;  // one tile of 128 x 128 RGBA texels; block 0 holds the header
const int MEGA_TILE_SIZE = 128;
const int MEGA_HEADER_SIZE = 12;
const int MAX_MEGA_LEVELS = 12;
// Levels that have a fill colour of their own; a file needing more is refused.
const int MEGA_COLORED_LEVELS = 7;
// Tile offsets are block x 65536 in 32 bits: block 0 and 32767 tiles at most.
const int MEGA_MAX_BLOCKS = 32768;

// The file's first 12 bytes, big-endian on disk.
struct megaTextureHeader_t {
    int tileSize;
    int tilesWide;
    int tilesHigh;
};

// Header from its 12 file bytes and back, on any host.
megaTextureHeader_t R_ReadMegaHeader(const uint8_t bytes[MEGA_HEADER_SIZE]);
void R_WriteMegaHeader(const megaTextureHeader_t& header, uint8_t bytes[MEGA_HEADER_SIZE]);
// Levels of a chain down to one that fits the 4 x 4 window (stopAtWindow) or down to 1 x 1.
int R_MegaLevelCount(int tilesWide, int tilesHigh, bool stopAtWindow);
// Blocks a file needs for level 0 and every lower level down to 1 x 1, block 0 included.
int64_t R_MegaBlockCount(int tilesWide, int tilesHigh);
// What a reader accepts: 128-texel tiles, at least one tile each way, levels that each have a
// fill colour, and every tile's offset within 32 bits.
bool R_MegaHeaderIsValid(const megaTextureHeader_t& header);

class vxTextureLevel {
public:
    vxTextureLevel();
    void UpdateForCenter(const float center[2]);
    void UpdateTile(int localX, int localY, int globalX, int globalY);
    // The 65536 bytes of a tile of this level: zero outside the level, grey where the file ends.
    void ReadTile(int globalX, int globalY, uint8_t* tile) const;

    vxMegaTexture* mega;
    int tileOffset;
    int tilesWide;
    int tilesHigh;
    vxImage* image;
    int tileMap[4][4][2];  // [slot x][slot y]: global tile, -99999 for none
    float parms[4];        // s offset, t offset, 0, scale
};

class vxMegaTexture {
public:
    vxMegaTexture();
    ~vxMegaTexture();
    bool InitFromMegaFile(const char* fileBase);
    void SetMappingForSurface(const triSurf_t* tri);
    void SetViewOrigin(const vxVec3& viewOrigin);
    void BindForViewOrigin(const vxVec3& viewOrigin);
    void Unbind();

    static void MakeMegaTexture_f(const vxCmdArgs& args);

    vxFile* fileHandle;
    const triSurf_t* currentTriMapping;
    vxVec3 currentViewOrigin;
    float localViewToTextureCenter[2][4];
    int numLevels;
    vxTextureLevel levels[MAX_MEGA_LEVELS];
    megaTextureHeader_t header;

private:
    static void GenerateMegaMipMaps(megaTextureHeader_t* header, vxFile* outFile, const char* outName);
    static void GenerateMegaPreview(const char* fileName);
};

// The generator of the level images: the fill colour of the level being made, all over.
void R_EmptyMegaLevelImage(vxImage* image);

// The largest power of two not above n; 1 for n <= 1.
int RoundDownToPowerOfTwo(int n);

// The TGA reader of the builder: the 18-byte header checked as the builder needs, then texels
// decoded as RGBA rows in the file's own row order, run-length packets running on across rows.
struct megaTga_t {
    int idLength, colorMapType, imageType;
    int colorMapStart, colorMapLength, colorMapEntrySize;
    int xOrigin, yOrigin, width, height;
    int pixelSize, attributes;
};
class vxMegaTgaReader {
public:
    // Reads and checks the header; a failed check raises the engine error with the file's name.
    vxMegaTgaReader(vxFile* file, int fileLength, const char* name);
    const megaTga_t& Header() const { return tga; }
    // The next rows of the image, width x 4 bytes each; an error for a file that ends early.
    void DecodeRows(uint8_t* rgba, int rows);

private:
    int ReadByte();
    int ReadBytes(uint8_t* out, int count);
    void ReadPixel(uint8_t* out);
    void DecodePlain(uint8_t* rgba, int64_t count);
    void Fill();
    vxFile* file;
    const char* name;
    megaTga_t tga;
    uint8_t buffer[16384];
    int bufferUsed = 0, bufferLength = 0;
    bool ended = false;
    // The packet being decoded: pixels left in it and, for a run, its pixel.
    int packetLeft = 0;
    bool packetIsRun = false;
    uint8_t runPixel[4] = {};
};

extern vxCVar r_megaTextureLevel;
extern vxCVar r_showMegaTexture;
extern vxCVar r_showMegaTextureLabels;
extern vxCVar r_skipMegaTexture;
extern vxCVar r_terrainScale;

#endif
