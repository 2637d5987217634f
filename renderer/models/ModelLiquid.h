// The liquid model: a grid of vertices whose heights follow a damped water simulation with
// random drops, advanced in fixed steps towards each view's time.
#ifndef VX_RENDERER_MODELS_MODELLIQUID_H
#define VX_RENDERER_MODELS_MODELLIQUID_H

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "renderer/models/ModelLocal.h"

class vxParser;
struct deformInfo_t;

// Grids wider than this are refused: the arrays grow with the square of a side.
const int LIQUID_MAX_VERTS_PER_SIDE = 1024;
// A view far ahead of the simulation runs this many steps and skips the rest.
const int LIQUID_MAX_STEPS_PER_VIEW = 5;

class vxRenderModelLiquid : public vxRenderModelStatic {
public:
    vxRenderModelLiquid();
    ~vxRenderModelLiquid() override;

    void InitFromFile(const char* fileName) override;
    void Reset() override;
    dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
    vxBounds Bounds(const renderEntity_t* ent = nullptr) const override;
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                           vxRenderModel* cachedModel) override;

    // One simulation step.
    void Update();
    // Raises a bump at (x, y) on the page; negative coordinates choose random ones.
    void WaterDrop(int x, int y, float* page);
    // The next random number, 0..32767.
    int Random();

    int verts_x;
    int verts_y;
    float scale_x;
    float scale_y;
    int time;
    int liquid_type;
    int stepTime;
    int seed;
    int randomState;
    const vxMaterial* shader;
    deformInfo_t* deformInfo;
    float density;
    float drop_height;
    int drop_radius;
    float drop_delay;
    vxList<float> pages;
    float* page1;
    float* page2;
    vxList<vxDrawVert> verts;
    int nextDrop;

private:
    // Reads the keywords; false after a warning, when the model must be the default one.
    bool ParseFile(vxParser& parser, float& size_x, float& size_y);
    void BuildGrid();
    modelSurface_t GenerateSurface(float lerp);
};

#endif
