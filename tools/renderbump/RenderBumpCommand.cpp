// The "renderbump" and "renderbumpFlat" commands: their option parsers, the high-polygon
// models loaded and merged into one surface, and the finishing of the maps (bleeding,
// halving, the files).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/images/ImageProcess.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "tools/ToolCommands.h"
#include "tools/ToolPaths.h"
#include "tools/renderbump/RenderBump.h"
#include "tools/renderbump/RenderBumpGL.h"

namespace {

const char* const BUMP_USAGE =
    "usage: renderBump [-size width height] [-aa <1-2>] [globalMap] [colorMap] [-trace <0.01 - 1.0>] "
    "normalMapImageFile highPolyModelFile";
const char* const FLAT_USAGE = "usage: renderBumpFlat [-size width height] modelfile";
const int MAX_SIZE = 4096;
// The limit after the supersampling shift: 4096 at aa 1 gives 8192 and passes, 4096 at aa 2 gives
// 16384 and is refused. The flat bake has no shift and is held to it directly.
const int MAX_WORKING_SIZE = 8192;
const int MAX_AA = 3;
// Each bleeding pass runs over the whole working image 2^aa times; further than this many
// texels around the islands nothing is sampled.
const int MAX_OUTLINE = 64;

const float MIN_TRACE = 0.01f;

// A power of two shares no bit with the number below it: 512 & 511 is 0, while 768 & 767 is 512.
// The first test keeps out 0, which would pass the second.
bool IsPowerOfTwo(int n) { return n >= 1 && (n & (n - 1)) == 0; }

// A trace fraction is a word that is a number as a whole, at least the usage's floor: a word,
// zero or a negative value (which the tokenizer hands over as a lone "-") would trace nothing.
// The top bound only keeps the value a float.
bool ParseTraceFraction(const char* word, float& fraction) {
    char* end = nullptr;
    const double value = strtod(word, &end);
    // The end pointer rejects a word with no number in it and one with trailing characters, such
    // as 0.05x. MIN_TRACE is a float slightly below 0.01, so a typed 0.01, read as a double, is
    // accepted.
    if (end == word || *end != '\0' || !std::isfinite(value) || value < MIN_TRACE || value > 1.0e6) {
        return false;
    }
    fraction = static_cast<float>(value);
    return true;
}

// The console's tokenizer splits "-size" into "-" and "size"; words from the program's own
// command line arrive whole, so one leading "-" is taken too.
bool Is(const char* word, const char* option) {
    if (word[0] == '-') {
        word++;
    }
    return vxStr::CompareNoCase(word, option) == 0;
}

// Switches print refresh on for the life of a command.
struct vxRefreshScope {
    vxRefreshScope() { common->SetRefreshOnPrint(true); }
    // Refresh is turned off, not put back to what it was, so scopes must not nest. A copy would
    // turn it off early when it ended, hence the deleted copying.
    ~vxRefreshScope() { common->SetRefreshOnPrint(false); }
    vxRefreshScope(const vxRefreshScope&) = delete;
    vxRefreshScope& operator=(const vxRefreshScope&) = delete;
};

// The name comes from a material's render-bump line and becomes the path of the written maps, so
// it is checked before a model is loaded for it.
void RequireRelativeName(const char* name) {
    if (!Tool_IsRelativeFileName(name)) {
        common->Error("'%s' is not a relative file name", name);
    }
}

// Releases a run's images, their models and hashes however the run ends.
struct vxBumpImages {
    std::vector<std::unique_ptr<vxRenderBumpImage>> images;
    ~vxBumpImages() {
        for (auto& image : images) {
            // FinishImage nulls both pointers once it has released them, so a finished image
            // passes through here without a second release.
            delete image->triHash;
            if (image->sourceModel) {
                renderModelManager->FreeModel(image->sourceModel);
            }
        }
    }
};

}  // namespace

// The suffix brings its own extension: wall.tga with _global.tga becomes wall_global.tga.
vxStr SiblingName(const char* name, const char* suffix) {
    vxStr sibling = name;
    sibling.StripFileExtension();
    sibling += suffix;
    return sibling;
}

namespace {

void WriteMap(const vxStr& name, const std::vector<byte>& pixels, int width, int height) {
    common->Printf("writing %s (%i,%i)\n", name.c_str(), width, height);
    R_WriteTGA(name.c_str(), pixels.data(), width, height, false);
}

// Halves a map with the image reduction.
void HalveMap(std::vector<byte>& pixels, int width, int height) {
    // The reduction returns a buffer of its own, so the map can be overwritten from it before it
    // is freed. Width and height are the size before halving, at four bytes a texel.
    byte* half = R_MipMap(pixels.data(), width, height, false);
    pixels.assign(half, half + static_cast<size_t>(width / 2) * (height / 2) * 4);
    R_StaticFree(half);
}

// No surface may be drawn into the image after this call, as the model and hash the rays need are
// released first.
void FinishImage(vxRenderBumpImage& image) {
    renderModelManager->FreeModel(image.sourceModel);
    image.sourceModel = nullptr;
    image.sourceSurface = nullptr;
    delete image.triHash;
    image.triHash = nullptr;
    int width = image.options.width;
    int height = image.options.height;
    // The outline is counted in output texels, so the passes double for each halving to come: 8 at
    // aa 1 makes 16 working texels, which are 8 again after the reduction. Bleeding has to come
    // before halving, or the grey of empty texels would be averaged into the edges of the islands.
    const int passes = image.options.bleedPasses * (1 << image.options.supersample);
    for (int pass = 0; pass < passes; pass++) {
        BleedNormalMap(image.tangentPixels.data(), width, height);
        BleedNormalMap(image.objectPixels.data(), width, height);
        BleedColorMap(image.colorPixels.data(), width, height);
    }
    for (int i = 0; i < image.options.supersample; i++) {
        HalveMap(image.tangentPixels, width, height);
        HalveMap(image.objectPixels, width, height);
        HalveMap(image.colorPixels, width, height);
        width /= 2;
        height /= 2;
    }
    vxStr name = image.options.imageName;
    name.SetFileExtension(".tga");
    WriteMap(name, image.tangentPixels, width, height);
    if (image.options.writeObjectMap) {
        WriteMap(SiblingName(image.options.imageName.c_str(), "_global.tga"), image.objectPixels, width, height);
    }
    if (image.options.writeColorMap) {
        WriteMap(SiblingName(image.options.imageName.c_str(), "_color.tga"), image.colorPixels, width, height);
    }
}

// Loads the high-polygon model of a new image and prepares its hash and maps.
void SetUpImage(vxRenderBumpImage& image) {
    common->Printf("loading %s...\n", image.options.sourceModelName.c_str());
    vxRenderModel* model = renderModelManager->AllocModel();
    if (!model) {
        common->Error("failed to load %s", image.options.sourceModelName.c_str());
    }
    model->PartialInitFromFile(image.options.sourceModelName.c_str());
    image.sourceModel = model;
    // A file that is missing or does not parse leaves the default box: baking it would write
    // the normals of the wrong model.
    if (model->IsDefaultModel()) {
        common->Error("failed to load %s", image.options.sourceModelName.c_str());
    }
    if (model->NumSurfaces() > 1) {
        // Merging releases the model passed in, so the image lets go of it beforehand; otherwise
        // an error after that release would have vxBumpImages free it a second time.
        image.sourceModel = nullptr;
        model = MergeModelSurfaces(model);
        image.sourceModel = model;
    }
    if (model->NumSurfaces() == 0 || !model->Surface(0)->geometry) {
        common->Error("failed to load %s", image.options.sourceModelName.c_str());
    }
    triSurf_t* surface = model->Surface(0)->geometry;
    R_DeriveFacePlanes(surface);
    FillMissingNormals(surface, image.options.sourceModelName.c_str());
    image.sourceSurface = surface;
    image.triHash = CreateTriHash(surface);
    // The bounds have to be set before the loop below, as the trace distance is a share of the
    // longest side: a 64 x 32 x 200 box at 0.05 gives 10 units.
    R_BoundTriSurf(surface);
    float extent = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float size = surface->bounds[1][axis] - surface->bounds[0][axis];
        extent = size > extent ? size : extent;
    }
    image.traceDistance = image.options.traceFraction * extent;
    if (image.traceDistance < 0.0f) {
        image.traceDistance = 0.0f;
    }
    common->Printf("trace fraction %4.2f = %6.2f model units\n", image.options.traceFraction, image.traceDistance);
    image.Allocate();
}

}  // namespace

void RenderBump_ParseLine(const char* text, vxRenderBumpOptions& options) {
    vxCmdArgs args;
    args.TokenizeString(text, false);
    const int count = args.Argc();
    int i = 0;
    bool bad = false;
    // The last two words are the image and the high-polygon model, so the loop stops short of them
    // and reads only options.
    while (i < count - 2) {
        const char* word = args.Argv(i);
        if (strcmp(word, "-") == 0) {
            i++;
            continue;
        }
        if (Is(word, "size")) {
            if (i + 2 >= count) {
                bad = true;
                break;
            }
            options.width = atoi(args.Argv(i + 1));
            options.height = atoi(args.Argv(i + 2));
            i += 3;
        } else if (Is(word, "trace")) {
            if (!ParseTraceFraction(args.Argv(i + 1), options.traceFraction)) {
                bad = true;
                break;
            }
            i += 2;
        } else if (Is(word, "globalMap")) {
            options.writeObjectMap = true;
            i++;
        } else if (Is(word, "colorMap")) {
            options.writeColorMap = true;
            i++;
        } else if (Is(word, "outline")) {
            options.bleedPasses = atoi(args.Argv(i + 1));
            i += 2;
        } else if (Is(word, "aa")) {
            options.supersample = atoi(args.Argv(i + 1));
            i += 2;
        } else {
            // Stopping here leaves i short of the two names, so an unknown word ends in the usage
            // error below and not just in a warning.
            common->Printf("WARNING: Unknown option \"%s\"\n", word);
            break;
        }
    }
    // Sizes that are not powers of two would wrap texels wrongly; huge ones would not fit.
    const bool sizesOk = IsPowerOfTwo(options.width) && IsPowerOfTwo(options.height) && options.width <= MAX_SIZE &&
                         options.height <= MAX_SIZE && options.supersample >= 0 && options.supersample <= MAX_AA &&
                         (options.width << options.supersample) <= MAX_WORKING_SIZE &&
                         (options.height << options.supersample) <= MAX_WORKING_SIZE;
    const bool valuesOk =
        std::isfinite(options.traceFraction) && options.bleedPasses >= 0 && options.bleedPasses <= MAX_OUTLINE;
    // An option that swallows a name overshoots: for "size 512 512 model" i goes from 0 to 3 while
    // count - 2 is 2, so a line with a name missing is refused rather than misread.
    if (bad || i != count - 2 || !sizesOk || !valuesOk) {
        common->Error("%s", BUMP_USAGE);
    }
    options.imageName = vxStr(args.Argv(count - 2)).Mid(0, 255);
    options.sourceModelName = vxStr(args.Argv(count - 1)).Mid(0, 255);
    // From here on the options hold the working size: 1024 at aa 2 becomes 4096, which FinishImage
    // halves twice back to 1024. The shift has to follow the range checks, since a negative or
    // very large shift count is undefined.
    options.width <<= options.supersample;
    options.height <<= options.supersample;
}

int RenderBumpFlat_ParseArgs(int argc, const char* const* argv, int& width, int& height) {
    width = height = 256;
    int i = 1;
    // Options lie between the command name in argv[0] and the model in the last argument. For
    // "renderbumpFlat -size 512 512 model" i goes from 1 to 4, which is argc - 1 and the index
    // returned. Sizes need not be powers of two here.
    while (i < argc - 1) {
        const char* word = argv[i];
        if (strcmp(word, "-") == 0) {
            i++;
            continue;
        }
        if (!Is(word, "size")) {
            common->Printf("WARNING: Unknown option \"%s\"\n", word);
            break;
        }
        // When size stands right before the last argument, i + 2 equals argc and reading the
        // height would run past the arguments.
        if (i + 2 >= argc) {
            common->Error("%s", FLAT_USAGE);
        }
        width = atoi(argv[i + 1]);
        height = atoi(argv[i + 2]);
        i += 3;
    }
    if (i != argc - 1 || width < 1 || height < 1 || width > MAX_WORKING_SIZE || height > MAX_WORKING_SIZE) {
        common->Error("%s", FLAT_USAGE);
    }
    return i;
}

int FillMissingNormals(triSurf_t* surface, const char* modelName) {
    const int numVerts = surface->numVerts;
    // Deriving normals works on the whole surface, so each normal is copied first and the ones the
    // file gave are put back afterwards. Without the copy one missing normal could cost the model
    // all of its own.
    std::vector<vxVec3> kept(static_cast<size_t>(numVerts));
    int missing = 0;
    for (int v = 0; v < numVerts; v++) {
        const vxVec3& n = surface->verts[v].normal;
        kept[static_cast<size_t>(v)] = n;
        missing += n.x == 0.0f && n.y == 0.0f && n.z == 0.0f ? 1 : 0;
    }
    if (missing == 0) {
        return 0;
    }
    common->Printf("%s: %i of %i vertexes have no normal, made from the faces around them\n", modelName, missing,
                   numVerts);
    R_DeriveVertexNormals(surface);
    for (int v = 0; v < numVerts; v++) {
        const vxVec3& n = kept[static_cast<size_t>(v)];
        if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) {
            surface->verts[v].normal = n;
        }
    }
    return missing;
}

vxRenderModel* MergeModelSurfaces(vxRenderModel* model) {
    // The sizes are summed first because the merged arrays are allocated once. Surfaces without
    // geometry are skipped in both loops, so the sums match what is copied.
    int numVerts = 0;
    int numIndexes = 0;
    for (int i = 0; i < model->NumSurfaces(); i++) {
        const triSurf_t* tri = model->Surface(i)->geometry;
        if (tri) {
            numVerts += tri->numVerts;
            numIndexes += tri->numIndexes;
        }
    }
    triSurf_t* merged = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(merged, numVerts);
    R_AllocStaticTriSurfIndexes(merged, numIndexes);
    merged->bounds[0] = vxVec3(1e30f, 1e30f, 1e30f);
    merged->bounds[1] = vxVec3(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < model->NumSurfaces(); i++) {
        const triSurf_t* tri = model->Surface(i)->geometry;
        if (!tri) {
            continue;
        }
        // The merged counts double as the append position and must grow only after the copy. With
        // 100 vertexes already in, index 2 of the next surface becomes 102.
        for (int k = 0; k < tri->numIndexes; k++) {
            merged->indexes[merged->numIndexes + k] = tri->indexes[k] + merged->numVerts;
        }
        memcpy(merged->verts + merged->numVerts, tri->verts, sizeof(vxDrawVert) * static_cast<size_t>(tri->numVerts));
        merged->numVerts += tri->numVerts;
        merged->numIndexes += tri->numIndexes;
        merged->bounds.AddBounds(tri->bounds);
    }
    vxRenderModel* combined = renderModelManager->AllocModel();
    modelSurface_t surface;
    surface.identifier = 0;
    surface.material = declManager->FindMaterial("_default");
    surface.geometry = merged;
    combined->AddSurface(surface);
    // The geometry has been copied by now, so the source model can go; the caller must drop its
    // old pointer and use the returned model.
    renderModelManager->FreeModel(model);
    return combined;
}

void RenderBumpCommand(const vxCmdArgs& args) {
    vxRefreshScope refresh;
    if (args.Argc() != 2) {
        common->Error("Usage: renderbump <lowPolyModel>");
    }
    common->Printf("----- Renderbump %s -----\n", args.Argv(1));
    const unsigned int start = Sys_Milliseconds();
    vxRenderModel* lowPoly = renderModelManager->CheckModel(args.Argv(1));
    if (!lowPoly) {
        common->Error("Can't load model %s", args.Argv(1));
    }
    vxBumpImages run;
    for (int i = 0; i < lowPoly->NumSurfaces(); i++) {
        const modelSurface_t* surface = lowPoly->Surface(i);
        const vxMaterial* material = surface->material;
        const char* line = material ? material->renderBump.c_str() : "";
        common->Printf("surface %i, shader %s\nrenderBump = %s ", i, material ? material->GetName() : "", line);
        if (!surface->geometry) {
            common->Printf("(no geometry)\n");
            continue;
        }
        vxCmdArgs tokens;
        tokens.TokenizeString(line, false);
        // Surfaces that ask for no bake are passed over here, because RenderBump_ParseLine would
        // end the whole command with the usage error for them.
        if (tokens.Argc() < 2) {
            common->Printf("(no action)\n");
            continue;
        }
        common->Printf("(rendering)\n");
        vxRenderBumpOptions options;
        RenderBump_ParseLine(line, options);
        RequireRelativeName(options.imageName.c_str());
        vxRenderBumpImage* image = nullptr;
        // Surfaces that name the same image, in any letter case, bake into one set of maps, and
        // its high-polygon model is loaded only once.
        for (auto& existing : run.images) {
            if (vxStr::CompareNoCase(existing->options.imageName.c_str(), options.imageName.c_str()) == 0) {
                image = existing.get();
                break;
            }
        }
        if (image) {
            const vxRenderBumpOptions& old = image->options;
            // The sizes compared are working sizes, so 512 at aa 1 and 1024 at aa 0 look equal;
            // comparing supersample as well tells them apart.
            if (vxStr::CompareNoCase(old.sourceModelName.c_str(), options.sourceModelName.c_str()) != 0 ||
                old.width != options.width || old.height != options.height || old.supersample != options.supersample ||
                old.traceFraction != options.traceFraction) {
                common->Error("mismatched renderbump parameters on image %s", options.imageName.c_str());
            }
            image->options.writeObjectMap |= options.writeObjectMap;
        } else {
            // The image joins the run before it is set up, so that vxBumpImages still releases its
            // model when SetUpImage ends in an error.
            run.images.emplace_back(new vxRenderBumpImage);
            image = run.images.back().get();
            image->options = options;
            SetUpImage(*image);
        }
        RenderBump_DrawSurface(*image, surface->geometry);
    }
    // Finishing waits until the last surface is drawn, because a later one may share an image, and
    // FinishImage releases what its rays need and shrinks the maps.
    for (auto& image : run.images) {
        FinishImage(*image);
    }
    common->Printf("%5.2f seconds for renderBump\n", (Sys_Milliseconds() - start) * 0.001);
    common->Printf("---------- RenderBump Completed ----------\n");
}
