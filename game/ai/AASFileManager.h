// The navigation file manager: loads one navigation file into a new vxAASFile and frees it
// again. The caller owns the file between the two calls.
#ifndef VX_GAME_AI_AASFILEMANAGER_H
#define VX_GAME_AI_AASFILEMANAGER_H

class vxAASFile;

class vxAASFileManager {
public:
    virtual ~vxAASFileManager() {}

    // Null for a missing or bad file; a map CRC of 0 accepts a file built for any map.
    virtual vxAASFile* LoadAAS(const char* fileName, unsigned int mapFileCRC) = 0;
    // Null is ignored.
    virtual void FreeAAS(vxAASFile* file) = 0;
};

extern vxAASFileManager* aasFileManager;

#endif
