// The render world tests' doubles: compiled maps served from memory with settable times (read
// from the fixtures under tests/data/maps/proc and base/maps, or made by a test) and a world
// made through the render system with a model manager that keeps its models by name.
#ifndef VX_TESTS_RENDERER_RENDERWORLDTESTSUPPORT_H
#define VX_TESTS_RENDERER_RENDERWORLDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/lib/Lib.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/RenderSystemLocal.h"
#include "renderer/RenderWorldLocal.h"
#include "renderer/TriSurf.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// Feeds map texts, read from disk or made by a test, to a render world through an in-memory file
// system. The fixture hands the engine's file system, model manager and declaration manager
// globals to doubles it owns, so the world's InitFromMap finds what Load has just added. The disk
// readers fail the test on a file that cannot be opened, but carry on with an empty text.
inline std::string ReadFixture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string ProcFixture(const char* name) {
    return ReadFixture(std::string(VX_TEST_DATA) + "/maps/proc/" + name);
}
inline std::string BaseFixture(const char* name) {
    return ReadFixture(std::string(VX_TEST_DATA) + "/../../base/" + name);
}

class vxProcFiles : public vxFileSystemDouble {
public:
    struct file_t {
        std::string text;
        int timestamp;
    };
    std::map<std::string, file_t> files;

    void Add(const std::string& name, const std::string& text, int timestamp = 100) { files[name] = {text, timestamp}; }

    // Gives the length without the terminator, or -1 with a null buffer and a time of -1 for a
    // name that was not added. Either out pointer may be null, so a caller can ask for just the
    // length or the time.
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (buffer) {
            *buffer = nullptr;
        }
        auto it = files.find(name);
        if (it == files.end()) {
            if (timestamp) {
                *timestamp = -1;
            }
            return -1;
        }
        if (timestamp) {
            *timestamp = it->second.timestamp;
        }
        const std::string& text = it->second.text;
        if (buffer) {
            // One byte more than the text for the terminator: "abc" takes four bytes, yet 3 is
            // returned.
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

struct RenderWorldFixture : testing::Test {
    vxProcFiles files;
    vxModelManagerDouble models;
    vxDeclManagerDouble decls;
    // The guards come after the doubles they point to, so they are destroyed first and none
    // outlives its double.
    vxScopedGlobal<vxFileSystem> fsGuard{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFsGuard{vxLib::fileSystem, &files};
    vxScopedGlobal<vxRenderModelManager> modelGuard{renderModelManager, &models};
    vxScopedGlobal<vxDeclManager> declGuard{declManager, &decls};
    vxRenderWorldLocal* world = nullptr;

    void SetUp() override {
        testCommon.Reset();
        // The surface data is set up before the world exists and shut down after the world is
        // freed.
        R_InitTriSurfData();
        world = static_cast<vxRenderWorldLocal*>(tr.AllocRenderWorld());
    }
    void TearDown() override {
        // The world must go before the check below, which expects its models to have left the
        // manager with it.
        tr.FreeRenderWorld(world);
        EXPECT_TRUE(models.models.empty()) << "the world left models in the manager";
        R_ShutdownTriSurfData();
    }

    // Loads maps/<name> from text; an error is returned as its message, "" when none.
    std::string Load(const char* name, const std::string& text, bool* result = nullptr, int timestamp = 100) {
        // Loading the same name again replaces both text and time, so a test can present a changed
        // map.
        files.Add(std::string("maps/") + name + ".proc", text, timestamp);
        try {
            const bool ok = world->InitFromMap((std::string("maps/") + name).c_str());
            // A thrown error skips this and leaves the caller's flag as it was.
            if (result) {
                *result = ok;
            }
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }
};

#endif
