// Doubles for the model tests: materials made on demand by name, a file system of files in
// memory with time stamps that records what is written, and a fixture that installs them with
// the triangle-surface allocators and the default material.
#ifndef VX_TESTS_RENDERER_MODELS_MODELTESTSUPPORT_H
#define VX_TESTS_RENDERER_MODELS_MODELTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "renderer/Material.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// Every name finds a material of that name, made on first use; the test sets its fields.
class vxModelMaterialsDouble : public vxDeclManagerDouble {
public:
    ~vxModelMaterialsDouble() override {
        for (auto& entry : byName) {
            delete entry.second->typed;
        }
    }
    vxMaterial* Material(const std::string& name) {
        auto& record = byName[name];
        if (!record) {
            vxMaterial* material = new vxMaterial;
            record.reset(
                new vxDeclRecordDouble(material, name.c_str(), DECL_MATERIAL, static_cast<int>(byName.size())));
        }
        return static_cast<vxMaterial*>(record->typed);
    }
    const vxMaterial* FindMaterial(const char* name, bool) override {
        found.push_back(name);
        return Material(name);
    }
    std::map<std::string, std::unique_ptr<vxDeclRecordDouble>> byName;
    std::vector<std::string> found;
};

// Files in memory by name with a time stamp; written files are kept by name.
class vxModelFilesDouble : public vxFileSystemDouble {
public:
    struct file_t {
        std::string data;
        int timestamp = 0;
    };
    std::map<std::string, file_t> files;
    std::map<std::string, std::string> written;
    std::vector<std::string> reads;

    class Out : public vxFile_Memory {
    public:
        Out(std::string& to, const char* name) : vxFile_Memory(name), to(to) {}
        ~Out() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        std::string& to;
    };

    void Put(const std::string& name, const std::string& data, int timestamp = 1) {
        files[name].data = data;
        files[name].timestamp = timestamp;
    }
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        reads.push_back(name);
        auto it = files.find(name);
        if (it == files.end()) {
            return vxFileSystemDouble::ReadFile(name, buffer, timestamp);
        }
        if (timestamp) {
            *timestamp = it->second.timestamp;
        }
        const int size = static_cast<int>(it->second.data.size());
        if (buffer) {
            char* copy = new char[size + 1];
            memcpy(copy, it->second.data.data(), static_cast<size_t>(size));
            copy[size] = '\0';
            *buffer = copy;
        }
        return size;
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    int WriteFile(const char* name, const void* data, int size, const char*) override {
        written[name].assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return size;
    }
    vxFile* OpenFileWrite(const char* name, const char*) override { return new Out(written[name], name); }
    // Reads back what was written under the name, else a file put there.
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        auto it = written.find(name);
        if (it != written.end()) {
            const char* data = it->second.data();
            return new vxFile_Memory(name, data, static_cast<int>(it->second.size()));
        }
        auto put = files.find(name);
        if (put == files.end()) {
            return nullptr;
        }
        const char* data = put->second.data.data();
        return new vxFile_Memory(name, data, static_cast<int>(put->second.data.size()));
    }
};

// Installs the doubles, starts the triangle-surface allocators and gives the render system a
// default material named "_default".
class vxModelTest : public testing::Test {
protected:
    vxModelTest()
        : commonScope(common, &testCommon), declScope(declManager, &materials), filesScope(fileSystem, &files) {}
    void SetUp() override {
        testCommon.Reset();
        R_InitTriSurfData();
        savedDefaultMaterial = tr.defaultMaterial;
        tr.defaultMaterial = materials.Material("_default");
    }
    void TearDown() override {
        tr.defaultMaterial = savedDefaultMaterial;
        R_ShutdownTriSurfData();
    }

    // A triangle surface over the given corners, one triangle per three indexes.
    static triSurf_t* MakeTris(const std::vector<vxVec3>& positions, const std::vector<int>& indexes) {
        triSurf_t* tri = R_AllocStaticTriSurf();
        R_AllocStaticTriSurfVerts(tri, static_cast<int>(positions.size()));
        R_AllocStaticTriSurfIndexes(tri, static_cast<int>(indexes.size()));
        for (size_t i = 0; i < positions.size(); i++) {
            memset(&tri->verts[i], 0, sizeof(vxDrawVert));
            tri->verts[i].position = positions[i];
            tri->verts[i].normal = vxVec3(0.0f, 0.0f, 1.0f);
        }
        for (size_t i = 0; i < indexes.size(); i++) {
            tri->indexes[i] = indexes[i];
        }
        tri->numVerts = static_cast<int>(positions.size());
        tri->numIndexes = static_cast<int>(indexes.size());
        R_BoundTriSurf(tri);
        return tri;
    }
    // One right triangle in the z = 0 plane between the two corners' x and y.
    static triSurf_t* MakeTriangle(const vxVec3& low, const vxVec3& high) {
        return MakeTris({low, vxVec3(high.x, low.y, low.z), high}, {0, 1, 2});
    }
    modelSurface_t Surface(const char* material, triSurf_t* geometry, int id = 0) {
        modelSurface_t surf;
        surf.identifier = id;
        surf.material = material ? materials.Material(material) : nullptr;
        surf.geometry = geometry;
        return surf;
    }

    vxScopedGlobal<vxCommon> commonScope;
    vxScopedGlobal<vxDeclManager> declScope;
    vxScopedGlobal<vxFileSystem> filesScope;
    vxModelMaterialsDouble materials;
    vxModelFilesDouble files;
    const vxMaterial* savedDefaultMaterial = nullptr;
};

// A height-field file: big-endian floats, row after row.
inline std::string HeightFieldBytes(const std::vector<float>& samples) {
    std::string bytes;
    for (float sample : samples) {
        uint32_t bits;
        memcpy(&bits, &sample, sizeof(bits));
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((bits >> shift) & 0xff));
        }
    }
    return bytes;
}

#endif
