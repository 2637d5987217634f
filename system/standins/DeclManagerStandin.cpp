// Stands in for the declaration manager until it lands: it holds no declarations.
#include "framework/decls/DeclManager.h"

class vxDeclManagerStandin : public vxDeclManager {
public:
    void Init() override {}
    void Shutdown() override {}
    const vxMaterial* FindMaterial(const char*, bool) override { return nullptr; }
    void MediaPrint(const char*, ...) override {}
};

static vxDeclManagerStandin declManagerStandin;
vxDeclManager* declManager = &declManagerStandin;
