// Overlays: textures laid onto an animated model that follow its deformation. Each piece
// remembers which vertices of a model surface it uses and their texture coordinates, and the
// overlay rebuilds its surfaces on every instantiated model from the current positions.
#ifndef VX_RENDERER_MODELS_MODELOVERLAY_H
#define VX_RENDERER_MODELS_MODELOVERLAY_H

#include "core/lib/List.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxMaterial;
class vxRenderModel;
class vxRenderModelStatic;

// A group keeps at most this many pieces; a new one beyond it drops the oldest.
const int MAX_OVERLAY_SURFACES = 16;

struct overlayVert_t {
    int vertexNum;
    vxVec2 st;
};

struct overlayPiece_t {
    int surfaceNum;
    int surfaceId;
    int numIndexes;
    int* indexes;
    int numVerts;
    overlayVert_t* verts;
};

struct overlayGroup_t {
    const vxMaterial* material;
    vxList<overlayPiece_t*> surfaces;
};

class vxRenderModelOverlay {
public:
    static vxRenderModelOverlay* Alloc();
    static void Free(vxRenderModelOverlay* overlay);

    // Projects the material through the two texture planes (model space) onto the model.
    void CreateOverlay(const vxRenderModel* model, const vxPlane localTextureAxis[2], const vxMaterial* material);
    // Adds one surface per group (identifier -1 - group index) to the instantiated model.
    void AddOverlaySurfacesToModel(vxRenderModelStatic* baseModel);
    static void RemoveOverlaySurfacesFromModel(vxRenderModelStatic* baseModel);

    vxList<overlayGroup_t*> materials;

private:
    vxRenderModelOverlay();
    ~vxRenderModelOverlay();
    static void FreePiece(overlayPiece_t* piece);
};

#endif
