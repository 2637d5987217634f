// Stands in for the image manager until it lands: no images, so a build collects nothing and
// materials name no image.
#include "renderer/Image.h"

class vxImageManagerStandin : public vxImageManager {
public:
    vxImage* ImageFromFile(const char*, vxTextureFilter, bool, vxTextureRepeat, vxTextureDepth, vxCubeFiles) override {
        return nullptr;
    }
    void StartBuild() override {}
    void FinishBuild(bool) override {}
};

static vxImageManagerStandin imageManagerStandin;
vxImageManager* imageManager = &imageManagerStandin;
