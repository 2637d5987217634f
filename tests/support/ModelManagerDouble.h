// A recording vxRenderModelManager for tests: remembers the names it was asked for and finds
// no model, so code that only asks for models can be tested without the renderer.
#ifndef VX_TESTS_SUPPORT_MODELMANAGERDOUBLE_H
#define VX_TESTS_SUPPORT_MODELMANAGERDOUBLE_H

#include <string>
#include <vector>

#include "renderer/ModelManager.h"

class vxModelManagerDouble : public vxRenderModelManager {
public:
    void Init() override {}
    void Shutdown() override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    vxRenderModel* AllocModel() override { return nullptr; }
    void FreeModel(vxRenderModel*) override {}
    vxRenderModel* FindModel(const char* modelName) override {
        asked.push_back(modelName ? modelName : "");
        return nullptr;
    }
    vxRenderModel* CheckModel(const char* modelName) override {
        asked.push_back(modelName ? modelName : "");
        return nullptr;
    }
    vxRenderModel* DefaultModel() override { return nullptr; }
    void AddModel(vxRenderModel*) override {}
    void RemoveModel(vxRenderModel*) override {}
    void ReloadModels(bool) override {}
    void WritePrecacheCommands(vxFile*) override {}
    void FreeModelVertexCaches() override {}
    void PrintMemInfo(memoryReport_t*) override {}

    std::vector<std::string> asked;
};

#endif
