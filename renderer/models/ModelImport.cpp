// Loading a static model from a file: the importer chosen by the file's extension, and the
// finishing pass every model built from surfaces goes through (fallbacks, back faces,
// clean-up, surface areas, bounds). The welding settings the builders read live here too.
#include <cstring>

#include "core/geometry/Winding.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Material.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelCollada.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelScene.h"
#include "renderer/shadows/TriSurf.h"

vxCVar r_mergeModelSurfaces("r_mergeModelSurfaces", "1", CVF_BOOL | CVF_RENDERER,
                            "combine model surfaces with the same material");
vxCVar r_slopVertex("r_slopVertex", "0.01", CVF_FLOAT | CVF_RENDERER, "merge xyz coordinates this far apart");
vxCVar r_slopTexCoord("r_slopTexCoord", "0.001", CVF_FLOAT | CVF_RENDERER, "merge texture coordinates this far apart");
vxCVar r_slopNormal("r_slopNormal", "0.02", CVF_FLOAT | CVF_RENDERER, "merge normals that dot less than this");

namespace {

typedef bool (*modelImporter_t)(vxRenderModelStatic* model, const char* fileName);

aseSceneLoader_t aseSceneLoader = nullptr;
lwoSceneLoader_t lwoSceneLoader = nullptr;
daeSceneLoader_t daeSceneLoader = nullptr;
maSceneLoader_t maSceneLoader = nullptr;

bool ImportMa(vxRenderModelStatic* model, const char* fileName) {
    vxMayaModel* ma = maSceneLoader ? maSceneLoader(fileName) : nullptr;
    if (!ma) {
        return false;
    }
    const bool built = ConvertMAToModelSurfaces(model, ma);
    FreeMayaModel(ma);
    return built;
}

bool ImportAse(vxRenderModelStatic* model, const char* fileName) {
    vxAseModel* ase = aseSceneLoader ? aseSceneLoader(fileName) : nullptr;
    if (!ase) {
        return false;
    }
    const bool built = ConvertASEToModelSurfaces(model, ase);
    FreeAseModel(ase);
    return built;
}

bool ImportLwo(vxRenderModelStatic* model, const char* fileName) {
    if (!lwoSceneLoader) {
        return false;
    }
    uint32_t failId = 0;
    int failPos = -1;
    vxLwoObject* lwo = lwoSceneLoader(fileName, &failId, &failPos);
    if (!lwo) {
        if (failId != 0) {
            const char id[5] = {static_cast<char>(failId >> 24), static_cast<char>(failId >> 16),
                                static_cast<char>(failId >> 8), static_cast<char>(failId), '\0'};
            common->Warning("LoadLwoObject: '%s' failed in chunk '%s' at position %i", fileName, id, failPos);
        }
        return false;
    }
    const bool built = ConvertLWOToModelSurfaces(model, lwo);
    FreeLwoObject(lwo);
    return built;
}

bool ImportDae(vxRenderModelStatic* model, const char* fileName) {
    if (!daeSceneLoader) {
        return false;
    }
    const unsigned int start = Sys_Milliseconds();
    ColladaParser* dae = daeSceneLoader(fileName);
    if (!dae) {
        return false;
    }
    const bool built = ConvertDAEToModelSurfaces(model, dae);
    const unsigned int end = Sys_Milliseconds();
    common->Printf("...loaded '%s' in %5.2f seconds\n", fileName, (end - start) * 0.001f);
    delete dae;
    return built;
}

bool ImportHeightField(vxRenderModelStatic* model, const char* fileName) {
    return model->LoadHeightFieldModel(fileName);
}

// Formats without a reader in this build fail to load and the model becomes the default cube.
struct modelImportFormat_t {
    const char* extension;
    modelImporter_t importer;
};
const modelImportFormat_t importFormats[] = {
    {"ase", ImportAse},        {"lwo", ImportLwo},   {"flt", ImportHeightField}, {"ma", ImportMa},
    {"md5meshs", LoadMD5Mesh}, {"obj", R_ImportOBJ}, {"dae", ImportDae},         {"psk", LoadPSK},
    {"iqm", LoadIQM},          {"smd", LoadSMD},     {"gltf", LoadGLTF},         {"glb", LoadGLTF},
};

// Each vertex normal negated and each triangle wound the other way.
void ReverseTriSurf(triSurf_t* tri) {
    for (int i = 0; i < tri->numVerts; i++) {
        tri->verts[i].normal = -tri->verts[i].normal;
    }
    for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
        const int32_t first = tri->indexes[i];
        tri->indexes[i] = tri->indexes[i + 1];
        tri->indexes[i + 1] = first;
    }
}

}  // namespace

void R_SetColladaLoader(daeSceneLoader_t daeLoader) { daeSceneLoader = daeLoader; }

void R_SetMayaLoader(maSceneLoader_t maLoader) { maSceneLoader = maLoader; }

void R_SetSceneLoaders(aseSceneLoader_t aseLoader, lwoSceneLoader_t lwoLoader) {
    aseSceneLoader = aseLoader;
    lwoSceneLoader = lwoLoader;
}

bool vxRenderModelStatic::ImportByExtension(const vxStr& extension, bool* known) {
    for (const modelImportFormat_t& format : importFormats) {
        if (vxStr::CompareNoCase(extension.c_str(), format.extension) == 0) {
            *known = true;
            reloadable = true;
            return format.importer && format.importer(this, name.c_str());
        }
    }
    *known = false;
    return false;
}

bool vxRenderModelStatic::HasTriangles() const {
    for (int i = 0; i < surfaces.Num(); i++) {
        const triSurf_t* tri = surfaces[i].geometry;
        if (tri != nullptr && tri->numIndexes >= 3) {
            return true;
        }
    }
    return false;
}

void vxRenderModelStatic::InitFromFile(const char* fileName) {
    InitEmpty(fileName);
    // A model that once fell back to the cube, or was loaded partially, is loaded whole and
    // afresh now: partialLoad only lasts for the load that asked for it.
    defaulted = false;

    vxStr extension;
    name.ExtractFileExtension(extension);
    bool known = false;
    bool loaded = ImportByExtension(extension, &known);
    if (loaded && !HasTriangles()) {
        // A file that gave no triangle has nothing to draw: a failed import, not an empty model.
        common->Warning("Model '%s' has no triangles", name.c_str());
        loaded = false;
    }
    if (loaded) {
        purged = false;
        FinishSurfaces();
    } else {
        if (!known) {
            common->Warning("vxRenderModelStatic::InitFromFile: unknown type for model: '%s'", name.c_str());
        }
        common->Warning("Couldn't load model: '%s'", name.c_str());
        MakeDefaultModel();
    }
    partialLoad = false;
}

void vxRenderModelStatic::FinishSurfaces() {
    purged = false;
    bounds.Zero();
    if (surfaces.Num() == 0) {
        return;
    }

    if (partialLoad) {
        // Starts from the zero bounds, so the origin is always inside.
        for (int i = 0; i < surfaces.Num(); i++) {
            triSurf_t* tri = surfaces[i].geometry;
            if (tri) {
                R_BoundTriSurf(tri);
                bounds.AddBounds(tri->bounds);
            }
        }
        return;
    }

    const int numOriginal = surfaces.Num();
    for (int i = 0; i < numOriginal; i++) {
        const modelSurface_t& surf = surfaces[i];
        const char* fault = !surf.geometry ? "Model %s, surface %i had NULL geometry"
                                           : (!surf.material ? "Model %s, surface %i had NULL shader" : nullptr);
        if (fault) {
            // The cube finishes through here too; a cube without a material must not recurse.
            if (!defaulted) {
                MakeDefaultModel();
            }
            common->Error(fault, name.c_str(), i);
        }
    }

    for (int i = 0; i < numOriginal; i++) {
        if (!surfaces[i].material->shouldCreateBackSides) {
            continue;
        }
        triSurf_t* back = R_CopyStaticTriSurf(surfaces[i].geometry);
        ReverseTriSurf(back);
        modelSurface_t backSurface;
        backSurface.identifier = 0;
        backSurface.material = surfaces[i].material;
        backSurface.geometry = back;
        AddSurface(backSurface);
    }

    for (int i = 0; i < surfaces.Num(); i++) {
        triSurf_t* tri = surfaces[i].geometry;
        R_CleanupTriSurf(tri, tri->deriveNormals, true, surfaces[i].material->unsmoothedTangents);
    }

    // The material's area statistic is shared by every model that uses it.
    for (int i = 0; i < surfaces.Num(); i++) {
        const triSurf_t* tri = surfaces[i].geometry;
        float area = 0.0f;
        for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
            area +=
                vxWinding::TriangleArea(tri->verts[tri->indexes[j]].position, tri->verts[tri->indexes[j + 1]].position,
                                        tri->verts[tri->indexes[j + 2]].position);
        }
        const_cast<vxMaterial*>(surfaces[i].material)->surfaceArea += area;
    }

    bounds.Clear();
    for (int i = 0; i < surfaces.Num(); i++) {
        triSurf_t* tri = surfaces[i].geometry;
        if (surfaces[i].material->deform != DEFORM_NONE) {
            // A deformed surface moves its vertices: give it room on every side.
            const vxVec3 mid = (tri->bounds[0] + tri->bounds[1]) * 0.5f;
            const float radius = (tri->bounds[0] - mid).Length() + 20.0f;
            const vxVec3 extent(radius, radius, radius);
            tri->bounds[0] = mid - extent;
            tri->bounds[1] = mid + extent;
        }
        bounds.AddBounds(tri->bounds);
    }
}
