// The collision tests' shared doubles and map helpers.
#include "tests/collision/CollisionTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/TestCommon.h"

// Stands in for the material system and the file system. Materials are records whose addresses are
// passed around as vxMaterial pointers, and files come from memory first and the test data
// directory last. The text helpers nest: BoxBrush goes into Entity, Entity into MapText, and
// ParseMapText stores the result in testFiles so that the map's parser can read it by path.
vxTestMaterials testMaterials;
vxCollisionTestFiles testFiles;

vxTestMaterials::vxTestMaterials() {
    // -1 sets every contents bit, so any mask meets it.
    Add("_tracemodel", -1);
    Add("textures/solid", 1);
    Add("textures/water", 4);
    Add("textures/nocollide", 0);
    Add("textures/portal", CM_CONTENTS_AREAPORTAL);
    Add("textures/twosided", 1, true);
    Add("textures/other", 1);
    Add("textures/collision", 1, false, 0x40);
}

const vxMaterial* vxTestMaterials::Add(const std::string& name, int contents, bool twoSided, int surfaceFlags) {
    table.push_back(
        std::unique_ptr<vxCollisionTestMaterial>(new vxCollisionTestMaterial{name, contents, surfaceFlags, twoSided}));
    // Each record has its own allocation, so this address stays valid when the table grows.
    return reinterpret_cast<const vxMaterial*>(table.back().get());
}

// The first record with the name wins. With makeDefault an unknown name becomes a new record with
// contents 1, and later lookups return that same one.
const vxMaterial* vxTestMaterials::FindMaterial(const char* name, bool makeDefault) {
    for (const auto& m : table) {
        if (m->name == name) {
            return reinterpret_cast<const vxMaterial*>(m.get());
        }
    }
    return makeDefault ? Add(name, 1) : nullptr;
}

// Written text comes first if readWritten is set, then files, then the disk. Returns the length,
// or -1 if none has it; a null buffer asks for the length alone.
int vxCollisionTestFiles::ReadFile(const char* relativePath, void** buffer, int* timestamp) {
    if (timestamp) {
        *timestamp = this->timestamp;
    }
    // Cleared before the lookup, so a failed read leaves a null pointer.
    if (buffer) {
        *buffer = nullptr;
    }
    std::string text;
    auto it = files.find(relativePath);
    auto out = written.find(relativePath);
    if (readWritten && out != written.end()) {
        text = out->second;
    } else if (it != files.end()) {
        text = it->second;
    } else {
        std::ifstream in(std::string(VX_TEST_DATA) + "/collision/" + relativePath, std::ios::binary);
        if (!in) {
            return -1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    if (buffer) {
        // One extra byte for a closing zero, which the returned length doesn't count.
        char* block = new char[text.size() + 1];
        memcpy(block, text.data(), text.size());
        block[text.size()] = '\0';
        *buffer = block;
    }
    return static_cast<int>(text.size());
}

int vxCollisionTestFiles::WriteFile(const char* relativePath, const void* buffer, int size, const char*) {
    if (failWrites) {
        return -1;
    }
    written[relativePath].assign(static_cast<const char*>(buffer), size);
    return size;
}

// Must match the new char[] in ReadFile.
void vxCollisionTestFiles::FreeFile(void* buffer) { delete[] static_cast<char*>(buffer); }

std::unique_ptr<vxMapFile> ParseMapText(const std::string& name, const std::string& text) {
    const std::string path = "maps/" + name + ".map";
    testFiles.files[path] = text;
    std::unique_ptr<vxMapFile> map(new vxMapFile);
    if (!map->Parse(path.c_str())) {
        return nullptr;
    }
    return map;
}

// A point on a plane satisfies normal * point + d = 0, so d is -maxs on the positive side and mins
// on the negative. For x from -128 to 0.25 that gives ( 1 0 0 -0.25 ) and ( -1 0 0 -128 ).
std::string BoxBrush(const vxVec3& mins, const vxVec3& maxs, const char* material) {
    char buf[1024];
    // snprintf cuts the text at 1023 characters, so material, which appears six times, has to be
    // short.
    snprintf(buf, sizeof(buf),
             "{\n brushDef3\n {\n"
             "  ( 1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
             "  ( -1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
             "  ( 0 1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
             "  ( 0 -1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
             "  ( 0 0 1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
             "  ( 0 0 -1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
             " }\n}\n",
             -maxs.x, material, mins.x, material, -maxs.y, material, mins.y, material, -maxs.z, material, mins.z,
             material);
    return buf;
}

std::string Entity(const std::string& keys, const std::string& primitives) {
    return "{\n" + keys + "\n" + primitives + "}\n";
}

std::string MapText(const std::vector<std::string>& entities) {
    std::string text = "Version 2\n";
    for (const std::string& e : entities) {
        text += e;
    }
    return text;
}

vxTraceModel BoxTrm(const vxVec3& mins, const vxVec3& maxs) {
    vxTraceModel trm;
    trm.SetupBox(vxBounds(mins, maxs));
    return trm;
}

vxCollisionTest::vxCollisionTest() {
    testCommon.Reset();
    testFiles.timestamp = 0;
}

vxCollisionTest::~vxCollisionTest() { collisionModelManager->FreeMap(); }
