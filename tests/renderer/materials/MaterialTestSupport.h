// Doubles for the material tests: a declaration manager holding tables and particle
// declarations, and an image manager that records what each image was asked for. MaterialTest
// parses a text into a material with them.
#ifndef VX_TESTS_RENDERER_MATERIALS_MATERIALTESTSUPPORT_H
#define VX_TESTS_RENDERER_MATERIALS_MATERIALTESTSUPPORT_H

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/decls/DeclTable.h"
#include "renderer/Material.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"

// Tables by name (looked up as the material parser does) and default particle declarations.
class vxMaterialDeclsDouble : public vxDeclManagerDouble {
public:
    ~vxMaterialDeclsDouble() override {
        for (auto& decl : decls) {
            delete decl.second->typed;
        }
    }
    // A table parsed from its body, such as "{ 0, 1 }".
    const vxDecl* AddTable(const char* name, const char* body) {
        vxDeclTable* table = new vxDeclTable;
        auto* record = new vxDeclRecordDouble(table, name, DECL_TABLE, static_cast<int>(tables.size()));
        decls[Key(DECL_TABLE, name)].reset(record);
        tables.push_back(table);
        std::string text = std::string("table ") + name + " " + body;
        table->Parse(text.c_str(), static_cast<int>(text.size()));
        return table;
    }
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        auto it = decls.find(Key(type, name));
        if (it != decls.end()) {
            return it->second->typed;
        }
        if (!makeDefault) {
            return nullptr;
        }
        vxDecl* decl = new vxDecl;
        auto* record = new vxDeclRecordDouble(decl, name, type, 1000 + static_cast<int>(decls.size()));
        record->state = DEFAULTED;
        decls[Key(type, name)].reset(record);
        return decl;
    }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        return type == DECL_TABLE && index >= 0 && index < static_cast<int>(tables.size()) ? tables[index] : nullptr;
    }

    std::map<std::string, std::unique_ptr<vxDeclRecordDouble>> decls;
    std::vector<vxDeclTable*> tables;

private:
    static std::string Key(int type, const char* name) {
        std::string key = std::to_string(type) + ":";
        for (const char* p = name; *p; p++) {
            key += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
        }
        return key;
    }
};

// Hands out one record per request and keeps the options each was asked with.
class vxImageManagerDouble : public vxImageManager {
public:
    struct request_t {
        std::string name;
        vxTextureFilter filter;
        bool allowDownSize;
        vxTextureRepeat repeat;
        vxTextureDepth depth;
        vxCubeFiles cube;
    };
    vxImageManagerDouble() {
        defaultImage = Make("_default");
        currentRenderImage = Make("_currentRender");
    }
    ~vxImageManagerDouble() override {
        for (vxImage* image : images) {
            delete image;
        }
    }
    // Frees every image made since the start but the two built-in ones, and forgets the
    // requests: a long fuzz run must not keep the images of every input.
    void FreeRequestedImages() {
        for (size_t i = 2; i < images.size(); i++) {
            delete images[i];
        }
        images.resize(2);
        requests.clear();
    }
    vxImage* Make(const char* name) {
        vxImage* image = new vxImage;
        image->name = name;
        images.push_back(image);
        return image;
    }
    vxImage* AllocImage(const char* name) override { return Make(name); }
    vxImage* ImageFromFile(const char* name, vxTextureFilter filter, bool allowDownSize, vxTextureRepeat repeat,
                           vxTextureDepth depth, vxCubeFiles cube) override {
        requests.push_back({name, filter, allowDownSize, repeat, depth, cube});
        if (strcmp(name, "_default") == 0) {
            return defaultImage;
        }
        if (strcmp(name, "_currentRender") == 0) {
            return currentRenderImage;
        }
        return Make(name);
    }
    vxImage* ImageFromFunction(const char* name, imageGenerator_t) override { return Make(name); }
    vxImage* GetImage(const char*) const override { return nullptr; }
    void Init() override {}
    void Shutdown() override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    void PurgeAllImages() override {}
    void ChangeTextureFilter() override {}
    void CheckCvars() override {}
    int SumOfUsedImages() override { return 0; }
    void StartBuild() override {}
    void FinishBuild(bool) override {}
    void QueueLoad(vxImage*, bool, bool) override {}
    void QueuePurge(vxImage*) override {}
    void LoadQueuedImages() override {}
    void PrintMemInfo(memoryReport_t*) override {}
    void AddDDSCommand(const char*) override {}

    // The last request for a name, or null.
    const request_t* Request(const std::string& name) const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->name == name) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::vector<vxImage*> images;
    std::vector<request_t> requests;
};

// A material with its own record, parsed from a whole declaration text.
struct vxTestMaterial {
    std::unique_ptr<vxMaterial> material{new vxMaterial};
    std::unique_ptr<vxDeclRecordDouble> record;
    bool parsed = false;

    explicit vxTestMaterial(const std::string& text, const char* name = "test/material") {
        record.reset(new vxDeclRecordDouble(material.get(), name, DECL_MATERIAL, 0, "materials/test.mtr"));
        record->text = text;
        parsed = material->Parse(text.c_str(), static_cast<int>(text.size()));
    }
    ~vxTestMaterial() { material->FreeData(); }
    vxMaterial* operator->() const { return material.get(); }
};

#endif
