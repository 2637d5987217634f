// The game stand-in: registers the game's declaration types and folders at start-up and keeps
// the dictionaries handed to its media precache, so that the engine's calls can be checked
// until the game's own precache loads the media they name.
#ifndef VX_SYSTEM_STANDINS_GAMESTANDIN_H
#define VX_SYSTEM_STANDINS_GAMESTANDIN_H

#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "game/Game.h"

class vxGameStandin : public vxGame {
public:
    void InitGame() override;
    void ShutdownGame() override;
    // Keeps a copy of the dictionary (a null one is only counted); nothing under the level
    // editor or the 0x800 tool, which load no media.
    void PrecacheDictMedia(const vxDict* dict) override;

    vxList<vxDict> precachedDicts;
    int precachedNone = 0;
};

extern vxGameStandin gameStandin;

#endif
