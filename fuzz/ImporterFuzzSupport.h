// What the importer and converter fuzz targets share: the engine core over files in memory,
// materials by name and a check that every surface a builder leaves indexes only its own vertices.
#ifndef VX_FUZZ_IMPORTERFUZZSUPPORT_H
#define VX_FUZZ_IMPORTERFUZZSUPPORT_H

#include <map>
#include <memory>
#include <string>

#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"

class vxImporterFuzzMaterials : public vxDeclManagerDouble {
public:
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        std::unique_ptr<vxMaterial>& slot = materials[name];
        if (!slot) {
            slot.reset(new vxMaterial);
        }
        return slot.get();
    }
};

inline vxFuzzFiles& ImporterFuzzFiles() {
    static vxFuzzFiles files;
    return files;
}

inline void StartImporterFuzz() {
    StartFuzzEngineCore(&ImporterFuzzFiles());
    declManager = new vxImporterFuzzMaterials;
    tr.defaultMaterial = new vxMaterial;
    R_InitTriSurfData();
}

inline void CheckImportedSurfaces(const vxRenderModelStatic& model) {
    for (int s = 0; s < model.NumSurfaces(); s++) {
        const triSurf_t* tri = model.surfaces[s].geometry;
        if (!tri) {
            continue;
        }
        for (int i = 0; i < tri->numIndexes; i++) {
            if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
                __builtin_trap();
            }
        }
    }
}

#endif
