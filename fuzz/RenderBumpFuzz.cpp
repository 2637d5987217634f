// libFuzzer target "renderbumpline" for the render-bump tools without a window: the input's
// first byte picks the part. Render-bump lines and "renderbumpFlat" argument vectors go
// through the option parsers; meshes made from the input (degenerate, flat, huge, a single
// triangle) go through the triangle hash and a few traced rays. Drop errors are expected.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/renderbump/RenderBump.h"

namespace {

vxFuzzFiles files;
// Triangles of a fuzzed mesh at most: every triangle may span all million bins.
const int MAX_TRIANGLES = 8;

bool Start() {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    R_InitTriSurfData();
    return true;
}

void FuzzLine(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    vxRenderBumpOptions options;
    try {
        RenderBump_ParseLine(line.c_str(), options);
    } catch (const vxTestError&) {
    }
    vxCmdArgs args;
    args.TokenizeString(line.c_str(), false);
    std::vector<const char*> argv;
    for (int i = 0; i < args.Argc(); i++) {
        argv.push_back(args.Argv(i));
    }
    int width = 0;
    int height = 0;
    try {
        RenderBumpFlat_ParseArgs(static_cast<int>(argv.size()), argv.data(), width, height);
    } catch (const vxTestError&) {
    }
}

float Coordinate(const uint8_t* p, int kind) {
    const int value = static_cast<int8_t>(p[0]);
    switch (kind) {
        case 0: return static_cast<float>(value);         // small
        case 1: return 0.0f;                              // flat
        case 2: return static_cast<float>(value) * 1e6f;  // huge
        default: return static_cast<float>(value & 1);    // degenerate
    }
}

void FuzzMesh(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    const int kind = data[0] & 3;
    data++;
    size--;
    const int triangles = 1 + static_cast<int>(size / 9) % MAX_TRIANGLES;
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, triangles * 3);
    R_AllocStaticTriSurfIndexes(tri, triangles * 3);
    tri->numVerts = tri->numIndexes = triangles * 3;
    for (int v = 0; v < triangles * 3; v++) {
        vxDrawVert& vert = tri->verts[v];
        memset(&vert, 0, sizeof(vert));
        for (int axis = 0; axis < 3; axis++) {
            const size_t at = (static_cast<size_t>(v) * 3 + axis) % size;
            // A flat mesh keeps z at 0; the other kinds use every axis.
            vert.position[axis] = (kind == 1 && axis == 2) ? 0.0f : Coordinate(data + at, kind == 1 ? 0 : kind);
        }
        vert.normal = vxVec3(0, 0, 1);
        vert.color[0] = data[v % size];
        tri->indexes[v] = v;
    }
    R_DeriveFacePlanes(tri);
    vxRenderBumpImage image;
    image.sourceSurface = tri;
    try {
        image.triHash = CreateTriHash(tri);
        image.traceDistance = 10.0f;
        for (int ray = 0; ray < 4; ray++) {
            vxVec3 normal(Coordinate(data + ray % size, 0), 1.0f, 2.0f);
            normal.Normalize();
            vxVec3 hit;
            byte color[4];
            RenderBump_Trace(image, tri->verts[ray % tri->numVerts].position, normal, hit, color);
        }
    } catch (const vxTestError&) {
    }
    delete image.triHash;
    R_FreeStaticTriSurf(tri);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    if (size == 0 || size > 4096) {
        return 0;
    }
    if (data[0] & 0x80) {
        FuzzMesh(data + 1, size - 1);
    } else {
        FuzzLine(data + 1, size - 1);
    }
    testCommon.Reset();
    return 0;
}
