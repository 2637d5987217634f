// The navigation runtime's fixture: generated files written into the memory file system and
// loaded through the runtime's own Init, and helpers that reach into the loaded file.
#ifndef VX_TESTS_GAME_AI_AASRUNTIMETESTSUPPORT_H
#define VX_TESTS_GAME_AI_AASRUNTIMETESTSUPPORT_H

#include <string>

#include "game/ai/AASLocal.h"
#include "tests/game/ai/AASTestSupport.h"

// Walking on the ground: the travel flags a plain walker routes with.
const int WALK_FLAGS = TRAVEL_WALK | TRAVEL_AIR;

class AASRuntimeTest : public AASFileTest {
protected:
    // Writes the generated file as the named file, deletes it and loads it into the runtime.
    bool LoadGenerated(vxAASFileLocal* generated, const char* name = "maps/test.aas48", unsigned int crc = 0) {
        files.files[name] = vxAASGenText(*generated, crc);
        delete generated;
        testCommon.printed.clear();  // the writer's own lines
        return aas.Init(name, crc);
    }
    const vxAASFile& File() const { return *aas.File(); }
    vxAASArea& MutableArea(int areaNum) { return const_cast<vxAASFile*>(aas.File())->GetArea(areaNum); }
    vxVec3 Center(int areaNum) const { return File().GetArea(areaNum).center; }
    // The number of lines of the common object's print that hold the text.
    int Printed(const std::string& text) const {
        int count = 0;
        for (size_t at = testCommon.printed.find(text); at != std::string::npos;
             at = testCommon.printed.find(text, at + 1)) {
            count++;
        }
        return count;
    }

    vxAASLocal aas;
};

#endif
