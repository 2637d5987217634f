// "renderbumpFlat": a model drawn from above along its y axis, sixteen times with sub-texel
// offsets, once with its normals as colours and once with its vertex colours; the read-back
// pictures are averaged into a normal map and a colour map beside the model file.
#include <cstring>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/images/ImageProcess.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/ToolCommands.h"
#include "tools/ToolPaths.h"
#include "tools/renderbump/RenderBump.h"
#include "tools/renderbump/RenderBumpGL.h"

namespace {

// Tied to the 4 by 4 offset grid in the command's loop, and also the divisor in WriteAverage, so
// the three must change together.
const int SAMPLES = 16;

// Draws every triangle of every surface, by normal colours or vertex colours.
void DrawModel(const vxRenderModel* model, bool normals, float offsetX, float offsetZ) {
    // Between begin and end only vertices may be sent, which is why this loop makes no other GL
    // calls.
    RenderBumpGL_Triangles(true);
    for (int s = 0; s < model->NumSurfaces(); s++) {
        const modelSurface_t* surface = model->Surface(s);
        const triSurf_t* tri = surface->geometry;
        if (!tri) {
            continue;
        }
        // Surfaces with this flag are drawn in the middle grey that stands for no direction,
        // whatever their vertex normals say.
        const bool flat = surface->material && (surface->material->GetSurfaceFlags() & SURF_NULLNORMAL) != 0;
        for (int i = 0; i < tri->numIndexes; i++) {
            const vxDrawVert& v = tri->verts[tri->indexes[i]];
            if (!normals) {
                // Model x runs across the picture, z runs up it, and y becomes the depth.
                RenderBumpGL_Vertex(v.position.x + offsetX, v.position.z + offsetZ, v.position.y, v.color[0] / 255.0f,
                                    v.color[1] / 255.0f, v.color[2] / 255.0f, v.color[3] / 255.0f);
            } else if (flat) {
                RenderBumpGL_Vertex(v.position.x + offsetX, v.position.z + offsetZ, v.position.y, 0.5f, 0.5f, 0.5f,
                                    1.0f);
            } else {
                // The normal is turned into the picture's axes: red from x, green from -z, blue
                // from -y. A normal of (0, -1, 0), facing the viewer, gives (0.5, 0.5, 1).
                RenderBumpGL_Vertex(v.position.x + offsetX, v.position.z + offsetZ, v.position.y,
                                    (v.normal.x + 1.0f) * 0.5f, (1.0f - v.normal.z) * 0.5f, (1.0f - v.normal.y) * 0.5f,
                                    1.0f);
            }
        }
    }
    RenderBumpGL_Triangles(false);
}

// Every texel's RGB as a unit normal again; (128, 128, 128) stays.
void RenormalizeNormals(byte* pixels, int texels) {
    for (int i = 0; i < texels; i++) {
        byte* p = pixels + i * 4;
        // Undoes the 128 + 127 * n encoding. Colours blended across a triangle decode to vectors
        // shorter than 1, hence the new normalisation.
        vxVec3 n((p[0] - 128) / 127.0f, (p[1] - 128) / 127.0f, (p[2] - 128) / 127.0f);
        // Exact grey has no direction to restore, and BleedNormalMap must still find it as empty.
        if (n.Length() == 0.0f) {
            continue;
        }
        n.Normalize();
        p[0] = static_cast<byte>(128 + 127 * n.x);
        p[1] = static_cast<byte>(128 + 127 * n.y);
        p[2] = static_cast<byte>(128 + 127 * n.z);
    }
}

void WriteAverage(const char* name, const std::vector<int>& sums, int width, int height, bool announce) {
    std::vector<byte> pixels(sums.size());
    for (size_t i = 0; i < sums.size(); i++) {
        // Each entry sums 16 bytes, at most 16 * 255 = 4080, so the quotient fits a byte. The
        // division rounds down, and alpha is averaged like the colours.
        pixels[i] = static_cast<byte>(sums[i] / SAMPLES);
    }
    if (announce) {
        common->Printf("writing %s (%i,%i)\n", name, width, height);
    }
    // GL reads rows from the bottom up, so they are reversed before writing.
    R_VerticalFlip(pixels.data(), width, height);
    R_WriteTGA(name, pixels.data(), width, height, false);
}

// Releases the model however the command ends.
struct vxModelScope {
    // Stays null until the command allocates a model, and the destructor then has nothing to free.
    vxRenderModel* model = nullptr;
    ~vxModelScope() {
        if (model) {
            renderModelManager->FreeModel(model);
        }
    }
};

// Keeps refresh-on-print switched on while it lives. Copying is barred because a copy's destructor
// would switch it off early.
struct vxFlatRefreshScope {
    vxFlatRefreshScope() { common->SetRefreshOnPrint(true); }
    ~vxFlatRefreshScope() { common->SetRefreshOnPrint(false); }
    vxFlatRefreshScope(const vxFlatRefreshScope&) = delete;
    vxFlatRefreshScope& operator=(const vxFlatRefreshScope&) = delete;
};

}  // namespace

void RenderBumpFlatCommand(const vxCmdArgs& args) {
    vxFlatRefreshScope refresh;
    std::vector<const char*> argv;
    for (int i = 0; i < args.Argc(); i++) {
        // These are borrowed pointers into args, used only for the parsing below.
        argv.push_back(args.Argv(i));
    }
    int width = 0;
    int height = 0;
    const int modelArg = RenderBumpFlat_ParseArgs(args.Argc(), argv.data(), width, height);
    const char* fileName = args.Argv(modelArg);
    common->Printf("Final image size: %i, %i\n", width, height);
    if (!Tool_IsRelativeFileName(fileName)) {
        common->Error("'%s' is not a relative file name", fileName);
    }
    vxModelScope scope;
    scope.model = renderModelManager->AllocModel();
    scope.model->PartialInitFromFile(fileName);
    if (scope.model->IsDefaultModel() || scope.model->NumSurfaces() == 0) {
        common->Error("failed to load %s", fileName);
    }
    if (scope.model->NumSurfaces() > 1) {
        // The bounds below come from surface 0 alone, so all triangles must be in it first. The
        // scope is pointed at the merged model so that this is the one it frees.
        vxRenderModel* merged = MergeModelSurfaces(scope.model);
        scope.model = merged;
    }
    triSurf_t* surface = scope.model->Surface(0)->geometry;
    if (!surface) {
        common->Error("failed to load %s", fileName);
    }
    FillMissingNormals(surface, fileName);
    // The bounds set both the projection and the texel size, so they are needed before either.
    R_BoundTriSurf(surface);
    // This check also fetches the GL functions. The flat drawing calls below use them without
    // testing again.
    if (!RenderBumpGL_Available()) {
        common->Error("renderbumpFlat: the window has no GL context");
    }
    int windowWidth = 0;
    int windowHeight = 0;
    RenderBumpGL_WindowSize(windowWidth, windowHeight);
    // The picture is read back from the window, which must hold all of it.
    if (width > windowWidth || height > windowHeight) {
        common->Error("renderbumpFlat: image %ix%i larger than the window %ix%i", width, height, windowWidth,
                      windowHeight);
    }
    const float mins[3] = {surface->bounds[0].x, surface->bounds[0].y, surface->bounds[0].z};
    const float maxs[3] = {surface->bounds[1].x, surface->bounds[1].y, surface->bounds[1].z};
    // Model units per texel: a model 512 units wide at width 256 gives 2, so the sample offsets
    // are 0, 0.5, 1 and 1.5 units.
    const float texelX = (maxs[0] - mins[0]) / width;
    const float texelZ = (maxs[2] - mins[2]) / height;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<byte> buffer(bytes);
    std::vector<int> normalSums(bytes, 0);
    std::vector<int> colorSums(bytes, 0);
    RenderBumpGL_BeginFlat(width, height, mins, maxs);
    for (int sample = 0; sample < SAMPLES; sample++) {
        // The low two bits choose the column and the quotient the row: sample 6 is shifted by 0.5
        // texel in x and 0.25 texel in z.
        const float offsetX = (sample & 3) * 0.25f * texelX;
        const float offsetZ = (sample / 4) * 0.25f * texelZ;
        RenderBumpGL_ClearFlat();
        DrawModel(scope.model, true, offsetX, offsetZ);
        RenderBumpGL_Finish(buffer.data(), width, height);
        RenormalizeNormals(buffer.data(), width * height);
        // Bleeding runs before the sum so that grey background doesn't dull the average along the
        // model's outline. Eight passes reach eight texels out.
        for (int pass = 0; pass < 8; pass++) {
            BleedNormalMap(buffer.data(), width, height);
        }
        for (size_t i = 0; i < bytes; i++) {
            normalSums[i] += buffer[i];
        }
        // The colour drawing reuses the same buffer, so the normals must already be summed. It
        // gets no bleeding, and background texels enter its average as they are.
        RenderBumpGL_ClearFlat();
        DrawModel(scope.model, false, offsetX, offsetZ);
        RenderBumpGL_Finish(buffer.data(), width, height);
        for (size_t i = 0; i < bytes; i++) {
            colorSums[i] += buffer[i];
        }
    }
    RenderBumpGL_EndFlat();
    WriteAverage(SiblingName(fileName, "_color.tga").c_str(), colorSums, width, height, false);
    WriteAverage(SiblingName(fileName, "_local.tga").c_str(), normalSums, width, height, true);
    // Ending through the error path would disconnect a running game: the command just returns.
    common->Printf("Completed.\n");
}
