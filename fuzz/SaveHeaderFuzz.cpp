// libFuzzer target for a save file's session header and the description file beside it: the
// bytes go to the header reader and to the description reader. Neither may read past the
// input or allocate by a stored length; what reads back whole must write and read back the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/files/File.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "session/SaveGameHeader.h"

namespace {
vxFuzzFiles files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    return 0;
}

static void CheckHeader(const uint8_t* data, size_t size) {
    vxFile_Memory input("fuzz", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxSaveGameHeader header;
    if (!ReadSaveGameVersionText(&input, &header.gameVersion) || !ReadSaveGameHeaderRest(&input, &header)) {
        return;
    }
    vxFile_Memory stored("stored");
    if (!WriteSaveGameHeader(&stored, header)) {
        abort();
    }
    stored.MakeReadOnly();
    vxSaveGameHeader again;
    if (!ReadSaveGameVersionText(&stored, &again.gameVersion) || !ReadSaveGameHeaderRest(&stored, &again)) {
        abort();
    }
    if (again.version != header.version || strcmp(again.mapName.c_str(), header.mapName.c_str()) != 0) {
        abort();
    }
    for (int i = 0; i < SAVEGAME_CLIENTS; i++) {
        if (again.persistent[i].GetNumKeyVals() != header.persistent[i].GetNumKeyVals()) {
            abort();
        }
    }
}

static void CheckDescription(const uint8_t* data, size_t size) {
    vxSaveGameDescription lines;
    if (!ParseSaveGameDescription(reinterpret_cast<const char*>(data), static_cast<int>(size), &lines)) {
        return;
    }
    const vxStr text = FormatSaveGameDescription(lines);
    vxSaveGameDescription again;
    if (!ParseSaveGameDescription(text.c_str(), text.Length(), &again) ||
        strcmp(again.description.c_str(), lines.description.c_str()) != 0 ||
        strcmp(again.mapTitle.c_str(), lines.mapTitle.c_str()) != 0 ||
        strcmp(again.autosaveShot.c_str(), lines.autosaveShot.c_str()) != 0) {
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckHeader(data, size);
    CheckDescription(data, size);
    testCommon.Reset();
    return 0;
}
