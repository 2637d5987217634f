// The one file manager of the program.
#include "game/ai/AASFileManager.h"

#include "game/ai/AASFileLocal.h"

// Loads a navigation file into a new object and hands it over, or deletes it and returns null when
// loading fails.
class vxAASFileManagerLocal : public vxAASFileManager {
public:
    vxAASFile* LoadAAS(const char* fileName, unsigned int mapFileCRC) override;
    void FreeAAS(vxAASFile* file) override;
};

vxAASFile* vxAASFileManagerLocal::LoadAAS(const char* fileName, unsigned int mapFileCRC) {
    vxAASFileLocal* file = new vxAASFileLocal();
    // A null fileName is turned into an empty string, so Load gets a vxStr either way.
    if (!file->Load(vxStr(fileName ? fileName : ""), mapFileCRC)) {
        delete file;
        return nullptr;
    }
    return file;
}

void vxAASFileManagerLocal::FreeAAS(vxAASFile* file) { delete file; }

static vxAASFileManagerLocal aasFileManagerLocal;
vxAASFileManager* aasFileManager = &aasFileManagerLocal;
