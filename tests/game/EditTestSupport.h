// The editing tools under test: a map-entity game with a living local player, the game's
// commands registered, and a render world that keeps the debug drawing as text.
#ifndef VX_TESTS_GAME_EDITTESTSUPPORT_H
#define VX_TESTS_GAME_EDITTESTSUPPORT_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/geometry/Box.h"
#include "game/EditSelection.h"
#include "game/GameCommands.h"
#include "game/SysCvar.h"
#include "tests/game/CommandTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/player/BarePlayer.h"
#include "tests/support/DeclRecordDouble.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "core/geometry/MapFile.h"
#include "core/lib/LibServices.h"
#include "framework/files/File.h"
#include "sound/SoundShader.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TempFolder.h"

// Gives tests of the editing tools a game whose drawing, declarations and files can be compared as
// plain text or looked up in memory. `EditTest` puts the doubles below into the engine's globals,
// then makes the selection and a living player; the tools draw into `editWorld` and write through
// `editFiles`, and tests read the results back with `Of` and `Written`. Numbers are printed with
// %g, so 8.0f reads "8" and 0.15f reads "0.15". Entities must be gone before the doubles are
// destroyed, which the fixture's destructor sees to.
inline std::string EditNum(float f) {
    char text[32];
    snprintf(text, sizeof(text), "%g", f);
    return text;
}

// A negative zero prints as "-0", so it does not match an expected "0".
inline std::string EditVec(const vxVec3& v) { return EditNum(v.x) + " " + EditNum(v.y) + " " + EditNum(v.z); }

inline std::string EditColor(const vxVec4& c) {
    return EditNum(c.x) + " " + EditNum(c.y) + " " + EditNum(c.z) + " " + EditNum(c.w);
}

// Debug boxes, arrows and texts as lines.
class vxEditRecordingWorld : public vxMapRecordingWorld {
public:
    // Lines pile up in call order until a test clears them.
    std::vector<std::string> draws;
    // The corners are printed relative to `org`, not added to it: a marker at 100 0 0 still reads
    // -8 -8 -8 / 8 8 8.
    void DebugBounds(const vxVec4& color, const vxBounds& bounds, const vxVec3& org, const int lifetime) override {
        draws.push_back("bounds " + EditColor(color) + " / " + EditVec(bounds[0]) + " / " + EditVec(bounds[1]) +
                        " at " + EditVec(org) + " life " + std::to_string(lifetime));
    }
    void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size,
                    const int lifetime) override {
        draws.push_back("arrow " + EditColor(color) + " / " + EditVec(start) + " -> " + EditVec(end) + " size " +
                        std::to_string(size) + " life " + std::to_string(lifetime));
    }
    // The axis is left out, so a turned box reads the same as an unturned one with equal centre
    // and extents.
    void DebugBox(const vxVec4& color, const vxBox& box, const int lifetime) override {
        draws.push_back("box " + EditColor(color) + " / " + EditVec(box.GetCenter()) + " / " +
                        EditVec(box.GetExtents()) + " life " + std::to_string(lifetime));
    }
    void DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3&,
                  const int align, const int lifetime, bool depthTest) override {
        draws.push_back("text '" + std::string(text) + "' at " + EditVec(origin) + " scale " + EditNum(scale) + " " +
                        EditColor(color) + " align " + std::to_string(align) + " life " + std::to_string(lifetime) +
                        (depthTest ? " depth" : ""));
    }
    // The lines that begin with the word.
    std::vector<std::string> Of(const std::string& word) const {
        std::vector<std::string> out;
        for (const std::string& d : draws) {
            if (d.compare(0, word.size(), word) == 0) {
                out.push_back(d);
            }
        }
        return out;
    }
};

// Real sound shaders by name; those named "missing..." are in the defaulted state.
class vxEditDecls : public vxEntityDecls {
public:
    struct Shader {
        vxSoundShader shader;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, std::unique_ptr<Shader>> shaders;
    const vxSoundShader* FindSoundShader(const char* name, bool) override {
        // The lookup inserts an empty slot for a new name, which the reference then fills. Later
        // calls with the same spelling get the same shader, and the result is never null.
        std::unique_ptr<Shader>& s = shaders[name];
        if (!s) {
            s.reset(new Shader);
            s->record.reset(new vxDeclRecordDouble(&s->shader, name, DECL_SOUND));
            if (std::string(name).compare(0, 7, "missing") == 0) {
                s->record->state = DEFAULTED;
            }
        }
        return &s->shader;
    }

    // Entity definitions numbered in the order they are first asked for, so entities know the
    // name of their definition.
    struct Def {
        vxDecl decl;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::vector<std::unique_ptr<Def>> entityDefs;
    int GetNumDeclTypes() const override { return DECL_ENTITYDEF + 1; }
    // Names match without regard to case, and an unknown entity definition is created instead of
    // refused. Other declaration types give null.
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        if (type != DECL_ENTITYDEF) {
            return nullptr;
        }
        for (const std::unique_ptr<Def>& d : entityDefs) {
            if (vxStr::CompareNoCase(d->record->GetName(), name) == 0) {
                return &d->decl;
            }
        }
        // The slot is added before it is numbered, so the first definition gets 1 - 1 = 0, the
        // index `DeclByIndex` finds it by. The vector holds pointers, so a returned `decl` stays
        // put when it grows.
        entityDefs.emplace_back(new Def);
        Def& d = *entityDefs.back();
        d.record.reset(new vxDeclRecordDouble(&d.decl, name, DECL_ENTITYDEF, static_cast<int>(entityDefs.size()) - 1));
        return &d.decl;
    }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        return type == DECL_ENTITYDEF && index >= 0 && index < static_cast<int>(entityDefs.size())
                   ? &entityDefs[index]->decl
                   : nullptr;
    }
};

// A player whose view is set by the test.
class vxEditPlayer : public vxPlayer {
public:
    vxVec3 viewPoint{0.0f, 0.0f, 0.0f};
    vxMat3 view = mat3Identity;
    void GetViewPosition(vxVec3& origin, vxMat3& axis) const override {
        origin = viewPoint;
        axis = view;
    }
};

// Game files from memory; files written under "fs_devpath" or "fs_savepath" land in a temporary
// folder.
class vxEditFiles : public vxMemoryFiles {
public:
    vxTempFolder folder{"vxedit"};
    // Keeps the last path alive for the pointer `RelativePathToOSPath` returns; the next call
    // overwrites it.
    std::string osPath;
    const char* RelativePathToOSPath(const char* relativePath, const char*) override {
        osPath = folder / relativePath;
        return osPath.c_str();
    }
    void CreateOSPath(const char* path) override {
        std::string p = path;
        // Starts just past the temporary folder and its slash, and makes a folder at each later
        // slash. For "maps/a.map" that is "maps" alone, as the last part is the file's own name. A
        // folder that already exists only makes `mkdir` fail, which is ignored.
        for (size_t i = folder.Path().size() + 1; i < p.size(); i++) {
            if (p[i] == '/') {
                mkdir(p.substr(0, i).c_str(), 0755);
            }
        }
    }
    // Files written through the file system's own writer, by game path.
    std::map<std::string, std::string> saved;
    vxFile* OpenFileWrite(const char* relativePath, const char*) override { return new vxFile_Memory(relativePath); }
    // Ends the life of the file `OpenFileWrite` allocated, so its text is copied out first. The
    // cast requires a vxFile_Memory, and a second file of the same name replaces the earlier text.
    void CloseFile(vxFile* f) override {
        vxFile_Memory* memory = static_cast<vxFile_Memory*>(f);
        const int length = memory->Length();
        std::string text(static_cast<size_t>(length), '\0');
        memory->MakeReadOnly();
        memory->Read(&text[0], length);
        saved[memory->GetName()] = text;
        delete f;
    }

    // The text of a written file, "" when there is none.
    std::string Written(const std::string& relativePath) const {
        auto it = saved.find(relativePath);
        if (it != saved.end()) {
            return it->second;
        }
        // Reached for files written straight to disk. If the file cannot be opened nothing is
        // streamed and the result is empty.
        std::ifstream in(folder / relativePath, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Adds a file of the fixture folder under its game path.
    void AddFixture(const std::string& path) {
        std::ifstream in(std::string(VX_TEST_DATA "/game/") + path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        files[path] = all.str();
    }
};

class EditTest : public MapEntityTest {
protected:
    // Members are initialised before this body runs, so the doubles are already constructed when
    // the player spawns.
    EditTest() {
        vxGameCommands::Register();
        game.editSelection = new vxEditSelection;
        player = SpawnBarePlayer<vxEditPlayer>(Keys({{"name", "player1"}, {"spawn_entnum", "0"}}));
        game.localPlayer = player;
        game.localClientNum = player->entityNumber;
        player->health = 100;
    }
    ~EditTest() override {
        // The mode lives outside the fixture and would carry over into the next test.
        g_editEntityMode.SetInteger(0);
        game.localPlayer = nullptr;
        // The entities go while this fixture's shaders and worlds are still there.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        // Deleting an entity also takes it off the selection, so the selection has to outlast the
        // loop above.
        delete game.editSelection;
        game.editSelection = nullptr;
        delete game.mapFile;
        game.mapFile = nullptr;
        game.mapFileName.Clear();
    }
    // An entity of exactly the base class, which has no spawnable record of its own.
    vxEntity* SpawnPlain(const vxDict& keys) {
        // The spawn chain takes its keys from the game, not from an argument, so they are set just
        // for this spawn and cleared after it.
        game.spawnArgs = keys;
        vxEntity* ent = new vxEntity;
        vxEntity::Type.RunSpawnChain(ent);
        game.spawnArgs.Clear();
        return ent;
    }
    std::string Run(const char* line) {
        game.printed.clear();
        commands.Run(line);
        return game.printed;
    }

    // Loads the editing fixture as the game's map file.
    void LoadEditMap() {
        editFiles.AddFixture("maps/edit_room.map");
        game.mapFileName = "maps/edit_room";
        delete game.mapFile;
        game.mapFile = nullptr;
        // A failed assertion returns from this helper only; the calling test goes on, and
        // `MapEntity` then gives null if there is no map.
        ASSERT_NE(game.MapFile(), nullptr);
    }
    vxMapEntity* MapEntity(const char* name) { return game.mapFile ? game.mapFile->FindEntity(name) : nullptr; }

    // Each double is declared ahead of the object that installs it. Members are destroyed in
    // reverse, so the installer goes first and the double is still alive at that point.
    vxEditFiles editFiles;
    vxScopedGlobal<vxFileSystem> editFilesInstalled{fileSystem, &editFiles};
    vxScopedGlobal<vxLibFileSystem> editLibFilesInstalled{vxLib::fileSystem, &editFiles};
    vxEditDecls editDecls;
    vxScopedGlobal<vxDeclManager> editDeclsInstalled{declManager, &editDecls};
    vxCommandRecorder commands;
    vxScopedGlobal<vxCmdSystem> commandsInstalled{cmdSystem, &commands};
    vxEditRecordingWorld editWorld;
    vxScopedGlobal<vxRenderWorld> editWorldInstalled{gameRenderWorld, &editWorld};
    // Owned by the game's entity list and removed with it in the destructor.
    vxEditPlayer* player;
};

#endif
