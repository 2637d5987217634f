// The image manager's interface: images found or created by name with their loading options,
// and collecting the images a build of the game data uses.
#ifndef VX_RENDERER_IMAGE_H
#define VX_RENDERER_IMAGE_H

class vxImage;

enum vxTextureFilter {
    FILTER_LINEAR = 0,
    FILTER_NEAREST = 1,
    FILTER_DEFAULT = 2
};

enum vxTextureRepeat {
    REPEAT_WRAP = 0,
    REPEAT_CLAMP = 1,
    REPEAT_CLAMP_TO_BORDER = 2,
    REPEAT_CLAMP_TO_ZERO = 3,
    REPEAT_CLAMP_TO_ZERO_ALPHA = 4
};

// Steers the upload's format and size choices; a higher value is the better quality.
enum vxTextureDepth {
    DEPTH_SPECULAR = 0,
    DEPTH_DIFFUSE = 1,
    DEPTH_DEFAULT = 2,
    DEPTH_BUMP = 3,
    DEPTH_HIGH_QUALITY = 4
};

enum vxCubeFiles {
    CUBE_FILES_NONE = 0,
    CUBE_FILES_NATIVE = 1,
    CUBE_FILES_CAMERA = 2
};

class vxImageManager {
public:
    virtual ~vxImageManager() {}

    // The image of a file name or image program; never null (the default image stands in).
    virtual vxImage* ImageFromFile(const char* name, vxTextureFilter filter, bool allowDownSize,
                                   vxTextureRepeat repeat, vxTextureDepth depth,
                                   vxCubeFiles cubeFiles = CUBE_FILES_NONE) = 0;
    // Starts collecting the images used from now on.
    virtual void StartBuild() = 0;
    // Ends the collection; with removeDuplicates the list drops images stored twice.
    virtual void FinishBuild(bool removeDuplicates) = 0;
};

extern vxImageManager* imageManager;

#endif
