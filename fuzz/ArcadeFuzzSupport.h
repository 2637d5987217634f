// What the arcade windows' fuzz targets share: a drawing context and a sound world that count
// what they are asked for, so neither can be optimised away, a sound system that plays into one
// world, the game window read from the fuzzed text, and the replay of damaged saves.
#ifndef VX_FUZZ_ARCADEFUZZSUPPORT_H
#define VX_FUZZ_ARCADEFUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/Common.h"
#include "framework/files/File.h"
#include "fuzz/GuiFuzzSupport.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "tests/support/NullDrawContext.h"
#include "tests/support/NullSound.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

class CountingDrawContext : public vxNullDrawContext {
public:
    size_t sprites = 0;
    void DrawMaterialRotated(float, float, float, float, const vxMaterial*, const vxVec4&, float, float,
                             float) override {
        sprites++;
    }
};

class CountingSoundWorld : public vxNullSoundWorld {
public:
    size_t played = 0;
    void PlayLocalShader(const char* name, int) override { played += strlen(name); }
};

class OneWorldSoundSystem : public vxNullSoundSystem {
public:
    vxSoundWorld* world = nullptr;
    void SetPlayingSoundWorld(vxSoundWorld* w) override { world = w; }
    vxSoundWorld* GetPlayingSoundWorld() override { return world; }
};

// The GUI's desktop read from the text (one windowDef), then its window "game"; nullptr when the
// reading took the error path or no such window came of it.
inline vxWindow* ParseArcadeGame(vxUserInterfaceLocal& gui, vxGuiDrawContext* dc, const std::string& text) {
    if (!ReadFuzzDesktop(gui, dc, text)) {
        return nullptr;
    }
    vxWindowDrawEntry* entry = gui.GetDesktop()->FindChildByName("game");
    return entry ? entry->win : nullptr;
}

inline std::string SaveArcadeTree(vxWindow* desktop) {
    vxFile_Memory out("save");
    desktop->WriteToSaveGame(&out);
    out.MakeReadOnly();
    std::string bytes(static_cast<size_t>(out.Length()), '\0');
    out.Read(&bytes[0], out.Length());
    return bytes;
}

inline void RestoreArcadeTree(vxWindow* desktop, const std::string& bytes) {
    const char* data = bytes.data();
    vxFile_Memory in("save", data, static_cast<int>(bytes.size()));
    desktop->ReadFromSaveGame(&in);
}

// The tree saved and restored; then the bytes from p damage copies of the save, a position and a
// value each, and each copy is restored and played a little from the time.
inline void PlayDamagedArcadeSaves(vxUserInterfaceLocal& gui, vxWindow* game, const uint8_t* p, const uint8_t* end,
                                   int time) {
    vxWindow* desktop = gui.GetDesktop();
    const std::string saved = SaveArcadeTree(desktop);
    RestoreArcadeTree(desktop, saved);
    for (int copy = 0; copy < 4 && p + 1 < end; copy++) {
        std::string damaged = saved;
        for (int k = 0; k < 4 && p + 2 < end; k++, p += 3) {
            const size_t at = (static_cast<size_t>(p[0]) << 8 | p[1]) % (damaged.size() + 1);
            if (at < damaged.size()) {
                damaged[at] = static_cast<char>(p[2]);
            } else if (!damaged.empty()) {
                damaged.resize(damaged.size() - (p[2] % damaged.size()));
            }
        }
        RestoreArcadeTree(desktop, damaged);
        for (int i = 0; i < 8; i++) {
            time += 16;
            gui.SetTime(time);
            game->Draw(time, 0.0f, 0.0f);
        }
    }
}

#endif
