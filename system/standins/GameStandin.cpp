// Stands in for the game until it lands: no entities, no maps.
#include "game/Game.h"

class vxGameStandin : public vxGame {
public:
    void InitGame() override {}
    void ShutdownGame() override {}
    void PrecacheDictMedia(const vxDict*) override {}
};

static vxGameStandin gameStandin;
vxGame* game = &gameStandin;
