// Stands in for the image manager until it lands: no images, so a build collects nothing.
#include "renderer/Image.h"

class vxImageManagerStandin : public vxImageManager {
public:
    void StartBuild() override {}
    void FinishBuild(bool) override {}
};

static vxImageManagerStandin imageManagerStandin;
vxImageManager* imageManager = &imageManagerStandin;
