// The render-bump tools: "renderbump" bakes tangent-space, object-space and colour maps of a
// low-polygon model's surfaces from high-polygon models by casting rays from every texel the
// surface covers; "renderbumpFlat" bakes a model's normal and colour maps seen from above.
#ifndef VX_TOOLS_RENDERBUMP_RENDERBUMP_H
#define VX_TOOLS_RENDERBUMP_RENDERBUMP_H

#include <vector>

#include "core/geometry/Bounds.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

struct triSurf_t;
class vxRenderModel;

const int BUMP_HASH_BINS = 100;
const int BUMP_LINKS_PER_BLOCK = 1024 * 1024;
const int BUMP_MAX_LINK_BLOCKS = 256;

struct bumpLink_t {
    int triangle;
    int next;
};

// One high-polygon triangle as the rays test it: its corners and face plane side by side.
struct bumpTri_t {
    vxVec3 corners[3];
    vxVec3 normal;
    float dist;  // the plane's constant: n . p + dist is the plane value at p
};

// A node of the bounding-volume hierarchy over the high-polygon triangles. A leaf holds count
// triangles from first on in the hierarchy's order; an inner node's first child follows it and
// first is its second child, the one on the high side of axis.
struct bumpBvhNode_t {
    float mins[3];
    float maxs[3];
    int first;
    short count;
    short axis;
};

// High-polygon triangles by the bins of a 100 x 100 x 100 grid over their bounds, and the
// bounding-volume hierarchy the rays walk.
struct vxBumpTriHash {
    vxBounds bounds;
    float binSize[3];
    int numLinkBlocks = 0;
    bumpLink_t* linkBlocks[BUMP_MAX_LINK_BLOCKS] = {};
    struct bin_t {
        int firstLink;
        int rayNumber;  // the last ray that searched the bin
    };
    std::vector<bin_t> bins;
    // Filled from the face planes when the first ray is cast, then kept in the order of the
    // hierarchy's leaves; nodeTriangles gives each one's number in the surface.
    std::vector<bumpTri_t> triangles;
    std::vector<bumpBvhNode_t> nodes;
    std::vector<int> nodeTriangles;
    ~vxBumpTriHash();
};

// What a render-bump line asks for.
struct vxRenderBumpOptions {
    int width = 512;
    int height = 512;
    int supersample = 1;
    int bleedPasses = 8;
    float traceFraction = 0.05f;
    bool writeObjectMap = false;
    bool writeColorMap = false;
    vxStr imageName;
    vxStr sourceModelName;
};

// One output image with its high-polygon source.
struct vxRenderBumpImage {
    vxRenderBumpOptions options;  // width and height are the working size
    std::vector<byte> tangentPixels;
    std::vector<byte> objectPixels;
    std::vector<byte> colorPixels;
    std::vector<float> coverage;  // -1 not written, 0 from inside a triangle, 1 from its margin
    float traceDistance = 0.0f;
    const triSurf_t* sourceSurface = nullptr;
    vxRenderModel* sourceModel = nullptr;
    vxBumpTriHash* triHash = nullptr;

    // Fresh maps of the working size: (128, 128, 128, 0) and no coverage.
    void Allocate();
};

// Reads the tokens of a render-bump line into the options (sizes shifted by "aa"); a bad line
// is the drop error of the usage.
void RenderBump_ParseLine(const char* text, vxRenderBumpOptions& options);
// Reads "renderbumpFlat"'s options; returns the model's argument index, or a drop error.
int RenderBumpFlat_ParseArgs(int argc, const char* const* argv, int& width, int& height);

vxBumpTriHash* CreateTriHash(const triSurf_t* surface);
// The ray from point along normal into the image's source surface: the farthest hit within the
// trace distance. False without a hit.
bool RenderBump_Trace(vxRenderBumpImage& image, const vxVec3& point, const vxVec3& normal, vxVec3& hitNormal,
                      byte hitColor[4]);
// The same ray tested against every triangle in order, without the hierarchy.
bool RenderBump_TraceEveryTriangle(vxRenderBumpImage& image, const vxVec3& point, const vxVec3& normal,
                                   vxVec3& hitNormal, byte hitColor[4]);
// Rasterises the low-polygon surface's triangles into the image by texture coordinates and
// traces every texel they cover. The surface gets face planes and welded indexes.
void RenderBump_DrawSurface(vxRenderBumpImage& image, triSurf_t* lowSurface);
float SignedArea2D(const vxVec2& a, const vxVec2& b, const vxVec2& c);
// One bleeding pass: empty texels (RGB 128, 128, 128) next to filled ones take the normalised
// sum of their neighbours' directions, or for colours their plain average.
void BleedNormalMap(byte* pixels, int width, int height);
void BleedColorMap(byte* pixels, int width, int height);
// The name without its extension, plus the suffix.
vxStr SiblingName(const char* name, const char* suffix);
// A model loaded for baking keeps the normals its file gave; a file without them (an OBJ
// without "vn" lines) leaves zero normals, which would bake nothing. Those vertexes get the
// normals of the faces around their position; returns how many there were.
int FillMissingNormals(triSurf_t* surface, const char* modelName);
// A model of one surface holding every surface of the model, which is released.
vxRenderModel* MergeModelSurfaces(vxRenderModel* model);

#endif
