// The game stand-in: registers the game's declaration types and folders at start-up and
// records the dictionaries handed to its media precache (by their "classname"), so that the
// engine's calls can be checked until the game's own precache loads the media they name.
#ifndef VX_SYSTEM_STANDINS_GAMESTANDIN_H
#define VX_SYSTEM_STANDINS_GAMESTANDIN_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "game/Game.h"

class vxGameStandin : public vxGame {
public:
    void InitGame() override;
    void ShutdownGame() override;
    // Records the dictionary's class name (a null dictionary is only counted); nothing under
    // the level editor or the 0x800 tool, which load no media.
    void PrecacheDictMedia(const vxDict* dict) override;
    // No game clock yet: every group is at 0.
    int GetGameTime(int) override { return 0; }
    void RendererViewHook(int) override {}

    vxGameStandin();

    // Names only: every parse of an entity definition lands here.
    vxList<vxStr> precachedNames;
    int precachedNone = 0;
};

extern vxGameStandin gameStandin;

#endif
