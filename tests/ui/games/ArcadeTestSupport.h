// Shared pieces of the mini-game tests: the arcade GUIs of tests/data/guis/arcade loaded into a
// GUI that records its named events, a sound world that records what it is asked to play, and
// the GUI time under the test's control.
#ifndef VX_TESTS_UI_GAMES_ARCADETESTSUPPORT_H
#define VX_TESTS_UI_GAMES_ARCADETESTSUPPORT_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "session/Session.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "tests/support/NullSound.h"
#include "tests/support/SessionDouble.h"
#include "tests/ui/GuiFiles.h"

// "name channel" of every local sound played.
class vxArcadeSoundWorld : public vxNullSoundWorld {
public:
    std::vector<std::string> played;

    void PlayLocalShader(const char* name, int channel) override {
        played.push_back(std::string(name) + " " + std::to_string(channel));
    }
};

// Hands out the world that is heard.
class vxArcadeSoundSystem : public vxNullSoundSystem {
public:
    vxSoundWorld* playing = nullptr;

    void SetPlayingSoundWorld(vxSoundWorld* world) override { playing = world; }
    vxSoundWorld* GetPlayingSoundWorld() override { return playing; }
};

// Save games are read at the current version.
class vxArcadeSession : public vxSessionDouble {
public:
    int GetSaveGameVersion() override { return SAVEGAME_VERSION; }
};

// A GUI that records the named events its windows raise.
class vxArcadeGui : public vxUserInterfaceLocal {
public:
    std::vector<std::string> events;
    void HandleNamedEvent(const char* name) override {
        events.push_back(name);
        vxUserInterfaceLocal::HandleNamedEvent(name);
    }
};

inline std::string ReadTestData(const std::string& relative) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The written bytes of a memory file.
// Saves store numbers little-endian on every host.
inline int StoredInt(const std::string& bytes, size_t at) {
    return static_cast<int>(ReadLittleUInt32(bytes.data() + at));
}
inline float StoredFloat(const std::string& bytes, size_t at) {
    const uint32_t bits = ReadLittleUInt32(bytes.data() + at);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}
inline void StoreInt(std::string& bytes, size_t at, int value) {
    WriteLittleUInt32(&bytes[at], static_cast<uint32_t>(value));
}

inline std::string FileBytes(vxFile_Memory& file) {
    file.MakeReadOnly();
    std::string bytes(static_cast<size_t>(file.Length()), '\0');
    file.Read(&bytes[0], file.Length());
    return bytes;
}

class vxArcadeTest : public vxGuiFilesTest {
protected:
    vxArcadeTest() {
        sound.playing = &world;
        AddFile("guis/arcade/zorbrik.gui", ReadTestData("guis/arcade/zorbrik.gui"));
        AddFile("guis/arcade/plomshoot.gui", ReadTestData("guis/arcade/plomshoot.gui"));
        AddFile("guis/arcade/zvk.gui", ReadTestData("guis/arcade/zvk.gui"));
        AddFile("guis/assets/zorbrik/level1.tga", ReadTestData("guis/arcade/level1.tga"));
        AddFile("guis/assets/zorbrik/level2.tga", ReadTestData("guis/arcade/level2.tga"));
    }

    // Loads a GUI (owned by the manager) and returns the window named "game" of its desktop.
    template <class Kind>
    Kind* Load(const char* path, vxArcadeGui** guiOut = nullptr) {
        vxArcadeGui* g = new vxArcadeGui();
        EXPECT_TRUE(g->InitFromFile(path));
        if (guiOut) {
            *guiOut = g;
        }
        vxWindowDrawEntry* entry = g->GetDesktop()->FindChildByName("game");
        EXPECT_TRUE(entry && entry->win);
        return entry ? static_cast<Kind*>(entry->win) : nullptr;
    }

    // A window's tree is saved and restored from its desktop; the game window's record is
    // the last of it.
    std::string Save(vxWindow* win) {
        vxFile_Memory out("save");
        win->GetGui()->GetDesktop()->WriteToSaveGame(&out);
        return FileBytes(out);
    }

    bool Restore(vxWindow* win, const std::string& bytes) {
        vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
        return win->GetGui()->GetDesktop()->ReadFromSaveGame(&in);
    }

    // Where the window's own data starts in its desktop's save: after its base window's.
    size_t GameDataStart(vxWindow* win) {
        vxFile_Memory all("all");
        win->WriteToSaveGame(&all);
        vxFile_Memory base("base");
        win->vxWindow::WriteToSaveGame(&base);
        return Save(win).size() - static_cast<size_t>(all.Length()) + static_cast<size_t>(base.Length());
    }

    vxArcadeSoundWorld world;
    vxArcadeSoundSystem sound;
    vxScopedGlobal<vxSoundSystem> soundGuard{soundSystem, &sound};
    vxArcadeSession sessionDouble;
    vxScopedGlobal<vxSession> sessionGuard{session, &sessionDouble};
};

#endif
