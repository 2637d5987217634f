/*
 * Builds the world the physics tests run in and takes it down again. The constructor puts the
 * test's material table and file source in place of the engine's globals, so LoadMap can parse a
 * map through them, load its collision models and then build the clip world on top. The destructor
 * goes the other way: entities, clip world, cached trace models, collision map.
 */
#include "tests/game/physics/PhysicsTestSupport.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"
#include "framework/files/FileSystem.h"
#include "game/physics/ClipModel.h"

vxPhysicsTestMaterials::vxPhysicsTestMaterials() {
    Add("_tracemodel", -1);
    Add("textures/floor", CONTENTS_SOLID);
    Add("textures/wall", CONTENTS_SOLID);
    Add("textures/ladder", CONTENTS_SOLID, SURF_LADDER);
    Add("textures/water", CONTENTS_WATER);
}

// Callers hold the record's address as an opaque material pointer. Each record is allocated
// separately, so the address stays valid when the table grows.
const vxMaterial* vxPhysicsTestMaterials::Add(const std::string& name, int contents, int surfaceFlags) {
    table.emplace_back(new vxPhysicsTestMaterial{name, contents, surfaceFlags});
    return reinterpret_cast<const vxMaterial*>(table.back().get());
}

// An unknown name becomes a new solid material if a default is wanted, otherwise the result is
// null.
const vxMaterial* vxPhysicsTestMaterials::FindMaterial(const char* name, bool makeDefault) {
    for (const auto& m : table) {
        if (m->name == name) {
            return reinterpret_cast<const vxMaterial*>(m.get());
        }
    }
    return makeDefault ? Add(name, CONTENTS_SOLID) : nullptr;
}

// Returns the length, or -1 with a null buffer if the file is missing. The buffer has one extra
// zero byte not counted in the length, and goes back through FreeFile.
int vxPhysicsTestFiles::ReadFile(const char* relativePath, void** buffer, int* timestamp) {
    if (timestamp) {
        *timestamp = 0;
    }
    if (buffer) {
        *buffer = nullptr;
    }
    std::string text;
    auto it = files.find(relativePath);
    if (it != files.end()) {
        text = it->second;
    } else {
        std::ifstream in(std::string(VX_TEST_DATA) + "/" + relativePath, std::ios::binary);
        if (!in) {
            return -1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    if (buffer) {
        char* block = new char[text.size() + 1];
        memcpy(block, text.data(), text.size());
        block[text.size()] = '\0';
        *buffer = block;
    }
    return static_cast<int>(text.size());
}

void vxPhysicsTestFiles::FreeFile(void* buffer) { delete[] static_cast<char*>(buffer); }

PhysicsTest::PhysicsTest()
    : installedMaterials(collisionMaterials, &materials),
      installedFiles(fileSystem, &files),
      installedLibFiles(vxLib::fileSystem, &files) {}

PhysicsTest::~PhysicsTest() {
    // Entities go first: their clip models unlink from the tree.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    game.clip.Shutdown();
    vxClipModel::ClearTraceModelCache();
    collisionModelManager->FreeMap();
}

void PhysicsTest::LoadMap(const char* path) {
    map.reset(new vxMapFile);
    // A failed assertion leaves only this function; the calling test carries on without a clip
    // world.
    ASSERT_TRUE(map->Parse(path)) << path;
    collisionModelManager->LoadMap(map.get());
    game.clip.Init();
}

void PhysicsTest::LoadBoxWorld(const vxVec3& mins, const vxVec3& maxs) {
    char text[1024];
    // A plane holds the points where normal times point plus distance is zero. An upper bound of 8
    // thus gives the distance -8, and a lower bound of -8, whose normal points the other way, also
    // -8.
    snprintf(text, sizeof(text),
             "Version 2\n{\n\"classname\" \"worldspawn\"\n{\n brushDef3\n {\n"
             "  ( 1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
             "  ( -1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
             "  ( 0 1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
             "  ( 0 -1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
             "  ( 0 0 1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
             "  ( 0 0 -1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
             " }\n}\n}\n",
             -maxs.x, mins.x, -maxs.y, mins.y, -maxs.z, mins.z);
    files.files["maps/box.map"] = text;
    LoadMap("maps/box.map");
}

vxTestEntity* PhysicsTest::SpawnEntity(int number, const char* name) {
    vxTestEntity* ent = new vxTestEntity;
    ent->entityNumber = number;
    ent->SetName(name);
    game.entities[number] = ent;
    game.spawnIds[number] = 1;
    return ent;
}

vxTraceModel PhysicsTest::BoxTrm(const vxVec3& mins, const vxVec3& maxs) {
    vxTraceModel trm;
    trm.SetupBox(vxBounds(mins, maxs));
    return trm;
}
