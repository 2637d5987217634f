// What the physics tests share: a material table the collision model reads its flags from,
// files served from memory or tests/data, entities whose bind master can be set, and a fixture
// that loads a map into the collision model manager and builds the clip world over it.
#ifndef VX_TESTS_GAME_PHYSICS_PHYSICSTESTSUPPORT_H
#define VX_TESTS_GAME_PHYSICS_PHYSICSTESTSUPPORT_H

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/TraceModel.h"
#include "game/entities/Entity.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/TestEntities.h"
#include "tests/support/FileSystemDouble.h"

const int SURF_LADDER = 0x80;

struct vxPhysicsTestMaterial {
    std::string name;
    int contents;
    int surfaceFlags;
};

class vxPhysicsTestMaterials : public vxCollisionMaterials {
public:
    vxPhysicsTestMaterials();
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override;
    int GetContentFlags(const vxMaterial* material) const override { return Record(material)->contents; }
    int GetSurfaceFlags(const vxMaterial* material) const override { return Record(material)->surfaceFlags; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial* material) const override { return Record(material)->name.c_str(); }
    const vxMaterial* Add(const std::string& name, int contents, int surfaceFlags = 0);

private:
    static const vxPhysicsTestMaterial* Record(const vxMaterial* m) {
        return reinterpret_cast<const vxPhysicsTestMaterial*>(m);
    }
    std::vector<std::unique_ptr<vxPhysicsTestMaterial>> table;
};

// Reads a file a test put into memory, else from tests/data; writes are dropped.
class vxPhysicsTestFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override;
    void FreeFile(void* buffer) override;
    int WriteFile(const char*, const void*, int size, const char*) override { return size; }
};

// Little-endian bytes of the values a save is expected to hold, built by hand.
struct vxBytes {
    std::vector<unsigned char> bytes;
    vxBytes& Int(int v) {
        for (int i = 0; i < 4; i++) {
            bytes.push_back(static_cast<unsigned char>(static_cast<unsigned int>(v) >> (8 * i)));
        }
        return *this;
    }
    vxBytes& Float(float f) {
        int v;
        memcpy(&v, &f, 4);
        return Int(v);
    }
    vxBytes& Bool(bool b) {
        bytes.push_back(b ? 1 : 0);
        return *this;
    }
    vxBytes& Vec3(const vxVec3& v) { return Float(v.x).Float(v.y).Float(v.z); }
    vxBytes& Mat3(const vxMat3& m) { return Vec3(m[0]).Vec3(m[1]).Vec3(m[2]); }
    vxBytes& String(const char* s) {
        Int(static_cast<int>(strlen(s)));
        bytes.insert(bytes.end(), s, s + strlen(s));
        return *this;
    }
};

// Each test starts with the map loaded and the clip world built over it.
class PhysicsTest : public GameSystemTest {
protected:
    PhysicsTest();
    ~PhysicsTest() override;

    // Parses a map (from tests/data or a text put in memory) and loads it with the clip world.
    void LoadMap(const char* path);
    // A map of one solid box brush, the world bounds a test needs.
    void LoadBoxWorld(const vxVec3& mins, const vxVec3& maxs);
    vxTestEntity* SpawnEntity(int number, const char* name);
    static vxTraceModel BoxTrm(const vxVec3& mins, const vxVec3& maxs);

    vxPhysicsTestMaterials materials;
    vxPhysicsTestFiles files;
    std::unique_ptr<vxMapFile> map;

private:
    vxScopedGlobal<vxCollisionMaterials> installedMaterials;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxLibFileSystem> installedLibFiles;
};

#endif
