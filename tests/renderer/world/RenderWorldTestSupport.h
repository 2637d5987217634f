// The render world tests' doubles: compiled maps served from memory with settable times (read
// from the fixtures under tests/data/maps/proc and base/maps, or made by a test) and a world
// made through the render system with a model manager that keeps its models by name.
#ifndef VX_TESTS_RENDERER_WORLD_RENDERWORLDTESTSUPPORT_H
#define VX_TESTS_RENDERER_WORLD_RENDERWORLDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/lib/Lib.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// Reads in binary so the text reaches the parser byte for byte. A file that can't be opened
// records a test failure but does not stop the test, and the caller gets an empty string.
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
    // Keyed by the full name with its extension, such as "maps/two_rooms.proc"; lookups need an
    // exact match.
    std::map<std::string, file_t> files;

    // Adding a name again replaces its entry, so a test can load the same text under a new
    // timestamp to force a reload.
    void Add(const std::string& name, const std::string& text, int timestamp = 100) { files[name] = {text, timestamp}; }

    // A missing file gives a null buffer, timestamp -1 and length -1. Either pointer may be null,
    // so a caller can ask for the time alone without any allocation.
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
            // One byte more than the text, for a terminator that the returned length leaves out.
            // The caller owns the copy until FreeFile, whose delete[] matches this new[].
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// An n x n grid of 64-unit cells, area i * n + j at cell (i, j), a portal between every two
// neighbours and a tree that halves the longer side.
inline int GridNode(std::string& nodes, int& count, int i0, int i1, int j0, int j1, int n) {
    // A single cell is a leaf, returned as -1 - area: area 0 becomes -1 and area 8 becomes -9.
    // Negative children are thus areas and positive ones node indexes; 0 is the root, which is
    // nobody's child.
    if (i1 - i0 == 1 && j1 - j0 == 1) {
        return -1 - (i0 * n + j0);
    }
    // The index is taken before the recursion, so nodes are numbered in the order their lines
    // stand in the text.
    const int self = count++;
    // The longer side spans at least two cells here, so both halves are non-empty and the
    // recursion ends. A square is split along x first.
    const bool alongX = i1 - i0 >= j1 - j0;
    const int mid = alongX ? (i0 + i1) / 2 : (j0 + j1) / 2;
    // Children after the node itself, so the node's line comes first.
    int front, back;
    // The front child lies on the side of larger coordinates. For cells 0 to 6 along x, mid is 3
    // and the plane is ( 1 0 0 -192 ), with cells 3 to 5 in front.
    std::string mine = std::string(alongX ? "( 1 0 0 " : "( 0 1 0 ") + std::to_string(-mid * 64) + " ) ";
    // Holds this node's line until both child numbers are known. The closing @ keeps node 1 from
    // matching node 12.
    std::string placeholder = "@" + std::to_string(self) + "@";
    nodes += placeholder + "\n";
    if (alongX) {
        front = GridNode(nodes, count, mid, i1, j0, j1, n);
        back = GridNode(nodes, count, i0, mid, j0, j1, n);
    } else {
        front = GridNode(nodes, count, i0, i1, mid, j1, n);
        back = GridNode(nodes, count, i0, i1, j0, mid, n);
    }
    mine += std::to_string(front) + " " + std::to_string(back);
    nodes.replace(nodes.find(placeholder), placeholder.size(), mine);
    return self;
}

// Needs n of at least 1, since with 0 GridNode would never reach a single cell. For n = 6 it
// writes 36 models, 60 portals and 35 nodes.
inline std::string GridProc(int n) {
    std::string text = "mapProcFile003\n";
    for (int a = 0; a < n * n; a++) {
        // The models have no surfaces, but every area still needs one under its name for the map
        // to load.
        text += "model { \"_area" + std::to_string(a) + "\" 0 }\n";
    }
    std::string portals;
    int numPortals = 0;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            const int x0 = i * 64, y0 = j * 64;
            // Only the neighbours at i + 1 and j + 1 are written, so each shared side yields one
            // portal, not two.
            if (i + 1 < n) {
                const std::string x = std::to_string(x0 + 64);
                portals += "4 " + std::to_string(i * n + j) + " " + std::to_string((i + 1) * n + j) + " ( " + x + " " +
                           std::to_string(y0) + " 0 ) ( " + x + " " + std::to_string(y0 + 64) + " 0 ) ( " + x + " " +
                           std::to_string(y0 + 64) + " 64 ) ( " + x + " " + std::to_string(y0) + " 64 )\n";
                numPortals++;
            }
            if (j + 1 < n) {
                const std::string y = std::to_string(y0 + 64);
                // Wound like the x portals, so every portal plane faces the same way.
                portals += "4 " + std::to_string(i * n + j) + " " + std::to_string(i * n + j + 1) + " ( " +
                           std::to_string(x0) + " " + y + " 0 ) ( " + std::to_string(x0) + " " + y + " 64 ) ( " +
                           std::to_string(x0 + 64) + " " + y + " 64 ) ( " + std::to_string(x0 + 64) + " " + y +
                           " 0 )\n";
                numPortals++;
            }
        }
    }
    // The counts stand before the lists, which is why portals and nodes are gathered in strings of
    // their own first.
    text += "interAreaPortals { " + std::to_string(n * n) + " " + std::to_string(numPortals) + "\n" + portals + "}\n";
    std::string nodes;
    int count = 0;
    GridNode(nodes, count, 0, n, 0, n, n);
    text += "nodes { " + std::to_string(count) + "\n" + nodes + "}\n";
    return text;
}

struct RenderWorldFixture : testing::Test {
    vxProcFiles files;
    vxModelManagerDouble models;
    vxDeclManagerDouble decls;
    // The guards are declared after the doubles they point to, so they are destroyed before them.
    // One file double serves both file system globals.
    vxScopedGlobal<vxFileSystem> fsGuard{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFsGuard{vxLib::fileSystem, &files};
    vxScopedGlobal<vxRenderModelManager> modelGuard{renderModelManager, &models};
    vxScopedGlobal<vxDeclManager> declGuard{declManager, &decls};
    vxRenderWorldLocal* world = nullptr;

    void SetUp() override {
        testCommon.Reset();
        R_InitTriSurfData();
        world = static_cast<vxRenderWorldLocal*>(tr.AllocRenderWorld());
    }
    void TearDown() override {
        // The world goes first: the check below expects that freeing it has emptied the manager,
        // and the triangle data is shut down only after its last use.
        tr.FreeRenderWorld(world);
        EXPECT_TRUE(models.models.empty()) << "the world left models in the manager";
        R_ShutdownTriSurfData();
    }

    // Loads maps/<name> from text; an error is returned as its message, "" when none.
    std::string Load(const char* name, const std::string& text, bool* result = nullptr, int timestamp = 100) {
        files.Add(std::string("maps/") + name + ".proc", text, timestamp);
        try {
            const bool ok = world->InitFromMap((std::string("maps/") + name).c_str());
            if (result) {
                *result = ok;
            }
        } catch (const vxTestError& e) {
            // Only vxTestError is turned into a message; result then keeps the value the caller
            // gave it.
            return e.what();
        }
        return "";
    }
};

#endif
