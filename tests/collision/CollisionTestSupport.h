// What the collision tests share: a table of materials by name, files served from memory or
// from tests/data, and helpers that parse a map text and load it into the manager.
#ifndef VX_TESTS_COLLISION_COLLISIONTESTSUPPORT_H
#define VX_TESTS_COLLISION_COLLISIONTESTSUPPORT_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "collision/CollisionModelLocal.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/TraceModel.h"
#include "tests/support/FileSystemDouble.h"

// Materials are records of this table; the collision code only compares their addresses.
struct vxCollisionTestMaterial {
    std::string name;
    int contents;
    int surfaceFlags;
    bool twoSided;
};

class vxTestMaterials : public vxCollisionMaterials {
public:
    vxTestMaterials();
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override;
    int GetContentFlags(const vxMaterial* material) const override { return Record(material)->contents; }
    int GetSurfaceFlags(const vxMaterial* material) const override { return Record(material)->surfaceFlags; }
    bool IsTwoSided(const vxMaterial* material) const override { return Record(material)->twoSided; }
    const char* GetMaterialName(const vxMaterial* material) const override { return Record(material)->name.c_str(); }
    const vxMaterial* Add(const std::string& name, int contents, bool twoSided = false, int surfaceFlags = 0);

private:
    static const vxCollisionTestMaterial* Record(const vxMaterial* m) {
        return reinterpret_cast<const vxCollisionTestMaterial*>(m);
    }
    std::vector<std::unique_ptr<vxCollisionTestMaterial>> table;
};

// Reads "name" from memory when a test put it there, else from tests/data/collision/.
class vxCollisionTestFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    int timestamp = 0;  // what every read reports
    // Writes land here; they are read back only when a test asks, so other tests keep building.
    std::map<std::string, std::string> written;
    bool readWritten = false;
    bool failWrites = false;
    int WriteFile(const char* relativePath, const void* buffer, int size, const char* basePath) override;
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override;
    void FreeFile(void* buffer) override;
};

extern vxTestMaterials testMaterials;
// The engine's own reader of material flags, which the other tests replace with the table.
extern vxCollisionMaterials* engineCollisionMaterials;
extern vxCollisionTestFiles testFiles;
// The render models the collision manager can make models from; empty unless a test adds some.
class vxModelManagerDouble;
extern vxModelManagerDouble testRenderModels;

// A map text parsed as "maps/<name>.map" with the time stamp given.
std::unique_ptr<vxMapFile> ParseMapText(const std::string& name, const std::string& text);
// An axial box brush in brushDef3 form.
std::string BoxBrush(const vxVec3& mins, const vxVec3& maxs, const char* material = "textures/solid");
std::string Entity(const std::string& keys, const std::string& primitives);
std::string MapText(const std::vector<std::string>& entities);

vxTraceModel BoxTrm(const vxVec3& mins, const vxVec3& maxs);

// Frees the map whatever a test left behind.
struct vxCollisionTest {
    vxCollisionTest();
    ~vxCollisionTest();
};

#endif
