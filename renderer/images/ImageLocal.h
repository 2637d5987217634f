// The image manager's implementation and the image code's private services: the image
// console variables, texture creation, the built-in image generators and the normal palette.
#ifndef VX_RENDERER_IMAGES_IMAGELOCAL_H
#define VX_RENDERER_IMAGES_IMAGELOCAL_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "framework/CVarSystem.h"
#include "renderer/Image.h"

// Counts the textures made: a freed name comes back for the next, so a name alone does not tell
// that a texture still holds what was drawn into it.
extern uint32_t texturesMade;
extern vxCVar image_filter;
extern vxCVar image_anisotropy;
extern vxCVar image_lodbias;
extern vxCVar image_downSize;
extern vxCVar image_forceDownSize;
extern vxCVar image_roundDown;
extern vxCVar image_colorMipLevels;
extern vxCVar image_preload;
extern vxCVar image_useCompression;
extern vxCVar image_useAllFormats;
extern vxCVar image_useNormalCompression;
extern vxCVar image_usePrecompressedTextures;
extern vxCVar image_writePrecompressedTextures;
extern vxCVar image_writeNormalTGA;
extern vxCVar image_writeNormalTGAPalletized;
extern vxCVar image_writeTGA;
extern vxCVar image_useOfflineCompression;
extern vxCVar image_cacheMinK;
extern vxCVar image_cacheMegs;
extern vxCVar image_useCache;
extern vxCVar image_showBackgroundLoads;
extern vxCVar image_downSizeSpecular;
extern vxCVar image_downSizeBump;
extern vxCVar image_downSizeSpecularLimit;
extern vxCVar image_downSizeBumpLimit;
extern vxCVar image_ignoreHighQuality;
extern vxCVar image_downSizeLimit;

// The six values image_filter accepts, null-terminated, in their listed order.
extern const char* imageFilterNames[];

// One entry of the load queue of the render thread.
struct vxImageLoadRequest {
    vxImage* image = nullptr;
    bool checkPrecompressed = false;
    bool fromBackEnd = false;
};

const int IMAGE_HASH_SIZE = 1024;
const int MAX_IMAGE_NAME = 255;

class vxImageManagerLocal : public vxImageManager {
public:
    vxImageManagerLocal();

    vxImage* AllocImage(const char* name) override;
    vxImage* ImageFromFile(const char* name, vxTextureFilter filter, bool allowDownSize, vxTextureRepeat repeat,
                           vxTextureDepth depth, vxCubeFiles cubeFiles = CUBE_FILES_NONE) override;
    vxImage* ImageFromFunction(const char* name, imageGenerator_t generator) override;
    vxImage* GetImage(const char* name) const override;
    void Init() override;
    void Shutdown() override;
    void BeginLevelLoad() override;
    void EndLevelLoad() override;
    void PurgeAllImages() override;
    void ChangeTextureFilter() override;
    void CheckCvars() override;
    int SumOfUsedImages() override;
    void StartBuild() override;
    void FinishBuild(bool removeDuplicates) override;
    void PrintMemInfo(memoryReport_t* report) override;
    void AddDDSCommand(const char* command) override;
    void QueueLoad(vxImage* image, bool checkPrecompressed, bool fromBackEnd) override;
    void QueuePurge(vxImage* image) override;
    void LoadQueuedImages() override;

    // Builds the 16 normal levels, the byte-to-level table and the shared normal palette.
    void SetNormalPalette();
    // The image of a render target's generator, as ImageFromFunction, whose texture is made only
    // where it is first drawn into, whatever image_preload says: a shadow map a light never
    // takes (up to 96 MB for a level-0 cube) is never made.
    vxImage* RenderTargetFromFunction(const char* name, imageGenerator_t generator);
    // The shadow-map images of the levels' edge lengths (shadowMapSizes).
    void CreateShadowImages();

    vxList<vxImage*> images;
    vxList<vxStr> buildCommands;
    vxHashIndex buildCommandHash;
    bool insideLevelLoad;
    byte normalToPaletteIndex[256];
    byte normalPalette[768];
    int minFilter, magFilter;
    float anisotropy;
    float lodBias;
    vxImage* hashTable[IMAGE_HASH_SIZE];
    vxImage* backgroundLoads;
    vxImage lruHead;
    int activeBackgroundLoads;
    vxList<vxImageLoadRequest> loadQueue;
    vxList<vxImage*> purgeQueue;
    int lastPrintedBackgroundLoads;
    // The images PurgeAllImages took a GL texture from, which R_ReloadAllImages makes again in
    // the next context.
    vxList<vxImage*> purgedTextures;

private:
    // The record of an already normalised name that was made by a generator or with these
    // wrap and filter choices.
    vxImage* FindInBucket(const vxStr& name) const;
    vxImage* FunctionImage(const char* name, imageGenerator_t generator, bool makeNow);
    void CreateBuiltinImages();
};

extern vxImageManagerLocal imageManagerLocal;

// Background reads in flight at most, and the largest precompressed file that is refused.
const int MAX_BACKGROUND_IMAGE_LOADS = 8;
const int MIN_PRECOMPRESSED_FILE_BYTES = 124;

// Precompressed (DDS) files: a 128-byte header, then every level from the largest down.
const int DDS_HEADER_BYTES = 128;
const int MAX_TEXTURE_LEVELS = 14;
const int MAX_DDS_NAME = 256;

// What a checked DDS header describes.
struct vxDDSInfo {
    int internalFormat = 0;
    int width = 0;
    int height = 0;
    int levels = 0;
};

// Checks a whole DDS file: header, a known block format, sane sizes and level count, every level
// inside the file. False with one warning naming the image otherwise.
bool R_ParseDDS(const byte* data, int length, const char* name, vxDDSInfo& info);
// Bytes of one level of a format the files hold; 0 for a format that is not written.
int R_DDSLevelBytes(int internalFormat, int width, int height);
// The header written for a texture of that format, level-0 size and level count.
void R_MakeDDSHeader(int internalFormat, int width, int height, int levels, byte header[DDS_HEADER_BYTES]);
// Makes the image from its DDS file when the GL, the image's use and the file allow it.
bool R_TryPrecompressedImage(vxImage* image);

// Waits for the reads in flight and releases their files and buffers; before images go.
void R_FinishBackgroundImageLoads(vxImageManagerLocal& manager);
// Purged textures leave megabytes free inside the heap, which the C library keeps resident
// unless asked to give them back.
void R_ReturnFreedMemory();
// The bound 2D texture, made anew over one that may have held a font page kept as alpha alone,
// samples its own red, green and blue again.
void R_SampleChannelsAsStored();

// Puts an image that has a partial image at the front of the least-recently-used list.
void R_TouchPartialCachedImage(vxImage* image);

// The requested name as records hold it: every ".tga" removed, backslashes as slashes.
void R_NormalizeImageName(const char* name, vxStr& out);

// Texture creation. No GL context yet: the texture is a kept copy of its pixels under a
// counted texture number, so sizes and texels can be looked at.
void R_CreateImage(vxImage* image, const byte* pic, int width, int height, vxTextureFilter filter, bool allowDownSize,
                   vxTextureRepeat repeat, vxTextureDepth depth);
// A 3D texture of slices width x height images one after another, with every mip level; the
// sides must be powers of two and are not reduced.
void R_Create3DImage(vxImage* image, const byte* pic, int width, int height, int slices, vxTextureFilter filter,
                     bool allowDownSize, vxTextureRepeat repeat, vxTextureDepth depth);
void R_CreateCubeImage(vxImage* image, const byte* const pic[6], int size, vxTextureFilter filter, bool allowDownSize,
                       vxTextureDepth depth);
void R_CreateShadowMapImage(vxImage* image, int width, int height, vxTextureFilter filter, bool allowDownSize,
                            vxTextureRepeat repeat);
void R_CreateDepthImage(vxImage* image, int width, int height, vxTextureFilter filter, bool allowDownSize,
                        vxTextureRepeat repeat);
void GenerateShadowMapDepthCubeImage(vxImage* image, int size, vxTextureFilter filter, bool allowDownSize);

// Bits per texel of a GL internal format; an unknown one is an error and gives 0.
int R_BitsForInternalFormat(int internalFormat);
// The GL internal format for images of one size and use, from their alpha and colours.
int R_ChooseInternalFormatForFaces(const byte* const* pics, int count, int width, int height, vxTextureDepth depth);
int R_ChooseInternalFormat(const byte* pic, int width, int height, vxTextureDepth depth);
// Smallest power of two at least n; 1 for n up to 1.
int R_RoundUpToPowerOfTwo(int n);
// 1 plus the halvings until both sides are 1.
int R_CountMipLevels(int width, int height);
// The tint of a level for image_colorMipLevels.
extern const byte mipBlendColors[16][4];

// Deletes the image's texture and forgets every unit's bindings.
void R_DeleteImageTexture(vxImage* image);

// The generators of the built-in images.
void R_DefaultImage(vxImage* image);
void R_WhiteImage(vxImage* image);
void R_BlackImage(vxImage* image);
void R_BorderClampImage(vxImage* image);
void R_FlatNormalImage(vxImage* image);
void R_AmbientNormalImage(vxImage* image);
void R_SpecularTableImage(vxImage* image);
void R_Specular2DTableImage(vxImage* image);
void R_RampImage(vxImage* image);
void R_AlphaNotchImage(vxImage* image);
void R_FogImage(vxImage* image);
void R_FogEnterImage(vxImage* image);
void R_NormalCubeMapImage(vxImage* image);
void R_NoFalloffImage(vxImage* image);
void R_QuadraticImage(vxImage* image);
void R_RGBA8Image(vxImage* image);
// Empty render targets whose edge is the number after the name's last '_'.
// Sets the filter (anisotropy and LOD bias included) of an image's texture as its creation
// does, with the manager's current choices; binds it.
void R_ApplyTextureFilter(vxImage* image);

void R_ShadowMapImage(vxImage* image);
void R_ShadowMapCubeImage(vxImage* image);
void R_ShadowMapDepthImage(vxImage* image);

// The fraction of fog between a viewer and a target at the given heights of the fog entry image.
float R_FogFraction(float viewHeight, float targetHeight);

#endif
