// The welding and corner matching that every surface builder shares, and the surface
// assignment by material. Private to the builders.
#ifndef VX_RENDERER_MODELS_MODELBUILDLOCAL_H
#define VX_RENDERER_MODELS_MODELBUILDLOCAL_H

#include <cstdint>

#include "core/math/Vector.h"

class vxRenderModelStatic;
class vxMaterial;
class vxNearVectorGrid3;
class vxNearVectorGrid2;
struct triSurf_t;

// One triangle corner as a builder read it: indexes into the unit's (unwelded) positions and
// texture coordinates, and its colour and normal.
struct buildCorner_t {
    int position;
    int texCoord;
    uint32_t color;  // four bytes r, g, b, a in memory order, compared as one word
    vxVec3 normal;
};

// Texture coordinates as a vertex gets them: (s, t) scaled, offset, then rotated.
struct buildTexTransform_t {
    float uOffset, vOffset;
    float uTiling, vTiling;
    float sine, cosine;
};

// One unit's input to the corner matching, after its corners are read and checked.
struct buildUnit_t {
    const vxVec3* positions;
    int numPositions;
    const int* positionRemap;
    const vxVec2* texCoords;   // null when the unit's texture coordinates are not used
    const int* texCoordRemap;  // null when the corners' texture indexes are welded already
    const buildCorner_t* corners;
    int numCorners;
    bool normalsFromFile;
    float normalEpsilon;                      // corners share a vertex when their normals' dot product exceeds it
    const buildTexTransform_t* texTransform;  // null: coordinates copied as they are
};

// The names a builder uses in its messages: "ConvertASEToModelSurfaces" and "ASE".
struct buildNames_t {
    const char* builder;
    const char* format;
};

const uint32_t BUILD_WHITE = 0xffffffffu;

// The grids and remaps of one builder call.
class vxWeldState {
public:
    vxWeldState();
    ~vxWeldState();
    vxWeldState(const vxWeldState&) = delete;
    vxWeldState& operator=(const vxWeldState&) = delete;

    // Remaps every vector to the first earlier one within the slop (identity on partial loads).
    const int* WeldPositions(const vxVec3* positions, int count, bool partialLoad);
    const int* WeldTexCoords(const vxVec2* texCoords, int count, bool partialLoad);

private:
    vxNearVectorGrid3* positionGrid;
    vxNearVectorGrid2* texCoordGrid;
    int* positionRemap;
    int* texCoordRemap;
};

// Builds the unit's triangle surface: corners sharing welded position, texture coordinate,
// colour and (from the file) normal become one vertex.
triSurf_t* R_BuildUnitSurface(const buildUnit_t& unit, const buildNames_t& names, const char* modelName);

// The index of the model surface a unit with this material goes to, adding one when needed.
int R_ModelSurfaceForMaterial(vxRenderModelStatic* model, const vxMaterial* material);
// Adds a surface without geometry and returns its index.
int R_AddEmptyModelSurface(vxRenderModelStatic* model, const vxMaterial* material);
// Makes the unit's triangles the surface's geometry or merges them into it.
void R_AttachUnitSurface(vxRenderModelStatic* model, int surfaceIndex, triSurf_t* tri);

// Whether a unit's normals may be taken from the file: not when the material is to be
// rendered into a bump map.
bool R_NormalsFromFile(const vxMaterial* material, bool fileHasNormals);

float R_NormalEpsilon();
bool R_MergeSurfaces();

// A bad index: warns with the builder's text and turns the model into the default model.
bool R_BuildIndexFailure(vxRenderModelStatic* model, const buildNames_t& names, const char* what);

uint32_t R_PackColor(const uint8_t color[4]);

#endif
