// Doubles for the trail and pane tests: a model that really holds the surfaces a callback
// builds, a manager that makes them and counts what it frees, and a save-and-restore helper.
#ifndef VX_TESTS_GAME_ITEMS_GLASSTESTSUPPORT_H
#define VX_TESTS_GAME_ITEMS_GLASSTESTSUPPORT_H

#include <cstdint>
#include <functional>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/ModelManagerDouble.h"

class vxMaterial;

// A real material, kept to the end of the tests: back triangles or not, and its contents.
const vxMaterial* MakeTestMaterial(bool backSides, int contents);

class vxSurfaceModel : public vxModelDouble {
public:
    int resets = 0;

    ~vxSurfaceModel() override { FreeAll(); }
    void InitEmpty(const char* modelName) override {
        name = modelName;
        FreeAll();
        resets++;
    }
    triSurf_t* AllocSurfaceTriangles(int numVerts, int numIndexes) const override {
        triSurf_t* tri = new triSurf_t();
        tri->verts = new vxDrawVert[numVerts > 0 ? numVerts : 1];
        tri->indexes = new int32_t[numIndexes > 0 ? numIndexes : 1];
        return tri;
    }
    void FreeSurfaceTriangles(triSurf_t* tri) const override { Delete(tri); }

private:
    static void Delete(triSurf_t* tri) {
        delete[] tri->verts;
        delete[] tri->indexes;
        delete tri;
    }
    void FreeAll() {
        for (modelSurface_t& s : surfaces) {
            Delete(s.geometry);
        }
        surfaces.clear();
    }
};

class vxSurfaceModels : public vxModelManagerDouble {
public:
    int allocated = 0;
    int freed = 0;

    vxRenderModel* AllocModel() override {
        allocated++;
        return new vxSurfaceModel;
    }
    void FreeModel(vxRenderModel* model) override {
        freed++;
        delete model;
    }
};

// The bytes one write gives, through the game's save stream.
inline std::vector<char> SaveBytes(const std::function<void(vxSaveGame*)>& write, int room = 1 << 20) {
    std::vector<char> buffer(room);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        write(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

#endif
