// The image manager's interface, as far as the engine core calls it: collecting the images a
// build of the game data uses.
#ifndef VX_RENDERER_IMAGE_H
#define VX_RENDERER_IMAGE_H

class vxImageManager {
public:
    virtual ~vxImageManager() {}

    // Starts collecting the images used from now on.
    virtual void StartBuild() = 0;
    // Ends the collection; with removeDuplicates the list drops images stored twice.
    virtual void FinishBuild(bool removeDuplicates) = 0;
};

extern vxImageManager* imageManager;

#endif
