// The image manager's interface and the image record: every texture of the renderer is a named
// vxImage owned by the one manager behind imageManager. Materials and the renderer ask for
// images by name and loading options; built-in images are filled by generator functions.
#ifndef VX_RENDERER_IMAGE_H
#define VX_RENDERER_IMAGE_H

#include "core/lib/Lib.h"
#include "core/lib/Str.h"
#include "framework/files/FileSystem.h"

class vxCinematic;

enum vxTextureType { TEXTURE_NONE = 0, TEXTURE_2D = 1, TEXTURE_3D = 2, TEXTURE_CUBE = 3 };

enum vxTextureFilter {
    FILTER_LINEAR = 0,
    FILTER_NEAREST = 1,
    FILTER_DEFAULT = 2  // the manager's image_filter choice and anisotropy
};

enum vxTextureRepeat {
    REPEAT_WRAP = 0,
    REPEAT_CLAMP = 1,
    REPEAT_CLAMP_TO_BORDER = 2,
    REPEAT_CLAMP_TO_ZERO = 3,       // border texels become (0,0,0,255)
    REPEAT_CLAMP_TO_ZERO_ALPHA = 4  // border texels become (255,255,255,0)
};

// Compared as numbers: the higher value is the better quality when two requests meet.
enum vxTextureDepth {
    DEPTH_SPECULAR = 0,
    DEPTH_DIFFUSE = 1,
    DEPTH_DEFAULT = 2,
    DEPTH_BUMP = 3,
    DEPTH_HIGH_QUALITY = 4
};

enum vxCubeFiles {
    CUBE_FILES_NONE = 0,
    CUBE_FILES_NATIVE = 1,  // _px, _nx, _py, _ny, _pz, _nz
    CUBE_FILES_CAMERA = 2   // _forward, _back, _left, _right, _up, _down, turned on load
};

const unsigned int TEXTURE_NOT_LOADED = 0xFFFFFFFFu;

class vxImage;
class vxCmdArgs;
typedef void (*imageGenerator_t)(vxImage* image);
struct memoryReport_t;

class vxImage {
public:
    vxImage();
    ~vxImage();

    // Makes the texture: runs the generator, or reads the cube faces or the image program's
    // pixels; a missing or unreadable file gives the default pattern and sets defaulted.
    void LoadTexture(bool checkPrecompressed, bool fromBackEnd, bool queueWhenThreaded);
    // Binds the image on the current texture unit, making its texture first when needed; false
    // (and *loaded false) when something stood in for it.
    bool Bind(bool* loaded = nullptr);
    // Deletes the texture.
    void Purge(bool deferred);
    // Bytes of the texture as made, 0 when there is none.
    int StorageSize() const;
    // Whether a reduced image should stand in while the precompressed file is read.
    bool ShouldBePartialCached();
    // Re-creates the image: generated ones always, file images when forced or when their
    // sources are newer than the texture.
    void Reload(bool checkPrecompressed, bool force);
    // The image's line of the image list.
    void Print() const;
    // Makes the texture from the bytes of the image's precompressed file; false, with a warning,
    // when the file is not one this engine reads, and the image is left as it was.
    bool UploadPrecompressed(const byte* data, int length);
    // Hands the read of the precompressed file to the file system's background thread.
    void StartBackgroundImageLoad();
    bool HasTexture() const { return glTexture != TEXTURE_NOT_LOADED; }
    // Uploads RGBA pixels without mips: a cube map when rows are six times the columns.
    void UploadScratch(const byte* data, int cols, int rows);
    // Copies a rectangle of the back buffer into a power-of-two texture, repeating its edges.
    void CopyFramebuffer(int x, int y, int width, int height, bool useOversizedBuffer);
    void CopyDepthbuffer(int x, int y, int width, int height);
    // Applies filter and repeat to the 2D texture bound on the current unit.
    void SetFilterAndRepeat() const;
    // Shrinks a size by the downsize settings and the GL maximum; no side goes below 1.
    void ReduceUploadSize(int& width, int& height) const;
    // Uploads one level of a normal map as 8-bit palette indices.
    void UploadPalettedNormalMap(int width, int height, const byte* rgba, int mipLevel);

    // Disables texturing on the back end's current texture unit.
    static void UnbindCurrentUnit();

    unsigned int glTexture;
    vxTextureType type;
    int lastBindFrame;
    int bindCounter;
    vxImage* partialImage;
    bool isPartial;
    bool backgroundLoadStarted;
    vxBackgroundDownload backgroundRequest;
    vxImage* nextBackgroundLoad;
    vxStr name;
    imageGenerator_t generator;
    bool allowDownSize;
    vxTextureFilter filter;
    vxTextureRepeat repeat;
    vxTextureDepth depth;
    vxCubeFiles cubeFiles;
    bool referencedOutsideLevelLoad;
    bool referencedThisLevel;
    bool precompressed;
    bool defaulted;
    int timestamp;
    int imageHash;
    int tag;
    int storedWidth, storedHeight, storedDepth;
    int internalFormat;
    vxImage* lruPrev;
    vxImage* lruNext;
    vxImage* hashNext;
    int referenceCount;
    vxCinematic* cinematic;
    int cinematicTime;
    bool queuedForPurge;

    // Until textures go to the GPU the made texture is kept here: storedWidth by storedHeight
    // RGBA texels (six faces one after another for a cube), from R_StaticAlloc; null when the
    // texture was made without pixels (render targets).
    byte* pixels;

private:
    vxImage(const vxImage&) = delete;
    vxImage& operator=(const vxImage&) = delete;
};

const int MAX_SHADOW_IMAGES = 15;

class vxImageManager {
public:
    virtual ~vxImageManager() {}

    // A new record with that (normalised) name; callers make sure it is not present.
    virtual vxImage* AllocImage(const char* name) = 0;
    // The image of a file name or image program with its loading options; never null.
    virtual vxImage* ImageFromFile(const char* name, vxTextureFilter filter, bool allowDownSize, vxTextureRepeat repeat,
                                   vxTextureDepth depth, vxCubeFiles cubeFiles = CUBE_FILES_NONE) = 0;
    // The image made by a generator; created when missing.
    virtual vxImage* ImageFromFunction(const char* name, imageGenerator_t generator) = 0;
    // Lookup only: null when no record has the name (the default image for "" and "default").
    virtual vxImage* GetImage(const char* name) const = 0;

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual void BeginLevelLoad() = 0;
    virtual void EndLevelLoad() = 0;
    // Deletes every texture, noting the images that had one for R_ReloadAllImages.
    virtual void PurgeAllImages() = 0;
    virtual void ChangeTextureFilter() = 0;
    // Once a frame: follows changes of the filter variables.
    virtual void CheckCvars() = 0;
    // Bytes of the images bound in the back end's current frame.
    virtual int SumOfUsedImages() = 0;

    // Starts collecting the images used from now on.
    virtual void StartBuild() = 0;
    // Ends the collection; with removeDuplicates the list drops images stored twice.
    virtual void FinishBuild(bool removeDuplicates) = 0;

    // Texture work handed to the render thread, which holds the GL context: loads and purges
    // are queued while it runs and carried out, purges first, at the start of its frame.
    virtual void QueueLoad(vxImage* image, bool checkPrecompressed, bool fromBackEnd) = 0;
    virtual void QueuePurge(vxImage* image) = 0;
    virtual void LoadQueuedImages() = 0;

    // Writes "<filebase>_images.txt": every image by size, and stores the total.
    virtual void PrintMemInfo(memoryReport_t* report) = 0;
    // Collects an offline-compression command between "startBuild" and "finishBuild".
    virtual void AddDDSCommand(const char* command) = 0;

    // The console commands of the manager.
    static void ReloadImages_f(const vxCmdArgs& args);
    static void ListImages_f(const vxCmdArgs& args);
    static void CombineCubeImages_f(const vxCmdArgs& args);

    // The built-in images, read directly by the renderer.
    vxImage* defaultImage = nullptr;
    vxImage* flatNormalMap = nullptr;
    vxImage* ambientNormalMap = nullptr;
    vxImage* rampImage = nullptr;
    vxImage* alphaRampImage = nullptr;
    vxImage* alphaNotchImage = nullptr;
    vxImage* whiteImage = nullptr;
    vxImage* blackImage = nullptr;
    vxImage* normalCubeMapImage = nullptr;
    vxImage* noFalloffImage = nullptr;
    vxImage* fogImage = nullptr;
    vxImage* fogEnterImage = nullptr;
    vxImage* cinematicImage = nullptr;
    vxImage* scratchImage = nullptr;
    vxImage* scratchImage2 = nullptr;
    vxImage* accumImage = nullptr;
    vxImage* currentRenderImage = nullptr;
    vxImage* scratchCubeMapImage = nullptr;
    vxImage* specularTableImage = nullptr;
    vxImage* specular2DTableImage = nullptr;
    vxImage* borderClampImage = nullptr;
    vxImage* shadowImages[MAX_SHADOW_IMAGES] = {};
};

extern vxImageManager* imageManager;

// The relative name of an image's precompressed file: "dds/<name>.dds" with separators and
// punctuation mapped; empty, with a warning, when it would not fit 255 characters.
vxStr GetDDSName(const char* imageName);

// Writes the made texture's levels as the image's precompressed file; with
// image_useOfflineCompression the offline compressor's command is collected instead.
void R_WritePrecompressedImage(vxImage* image);

// Reads a TGA file into a new block of 8-bit red, green, blue and alpha rows; the pixels stay
// null when the file cannot be read. The caller frees them with R_StaticFree.
void LoadTGA(const char* name, byte** pic, int* width, int* height, int* timestamp);
void R_StaticFree(void* block);

// Makes again, after the GL context was made again, the textures PurgeAllImages took.
void R_ReloadAllImages();

// Uploads the images whose background reads completed; once per run of the back end.
void R_CompleteBackgroundImageLoad(vxImageManager* manager);

#endif
