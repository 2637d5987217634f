// The navigation tests' fixture: a memory file system under the file readers and writers, a
// clean recording common object, and helpers that load a text and write a file.
#ifndef VX_TESTS_GAME_AI_AASTESTSUPPORT_H
#define VX_TESTS_GAME_AI_AASTESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/ai/AASFileManager.h"
#include "tests/support/AASGen.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

struct vxAASFileDeleter {
    void operator()(vxAASFile* file) const { aasFileManager->FreeAAS(file); }
};
using vxAASFilePtr = std::unique_ptr<vxAASFile, vxAASFileDeleter>;

class AASFileTest : public testing::Test {
protected:
    AASFileTest() { testCommon.Reset(); }

    vxAASFilePtr Load(const std::string& text, unsigned int crc = 0) {
        files.files["maps/test.aas48"] = text;
        return vxAASFilePtr(aasFileManager->LoadAAS("maps/test.aas48", crc));
    }
    // Whether a warning holds the text.
    bool Warned(const std::string& text) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string AllWarnings() const {
        std::string all;
        for (const std::string& w : testCommon.warnings) {
            all += w + "\n";
        }
        return all;
    }

    vxAASMemoryFiles files;
    vxScopedGlobal<vxFileSystem> fileSystemSlot{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFileSystemSlot{vxLib::fileSystem, &files};
};

#endif
