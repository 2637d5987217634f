// What the PDA and gift tests share: PDA declarations from text and a bare player with a
// recording HUD and PDA GUI.
#ifndef VX_TESTS_GAME_PLAYER_PDATESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_PDATESTSUPPORT_H

#include "tests/game/player/InventoryTestSupport.h"
#include "tests/game/player/PdaDeclsDouble.h"

namespace pdatest {

class PdaTest : public InventoryTest {
protected:
    PdaTest() {
        player->pdaGui = &pdaGui;
        game.frameNum = 100;
    }
    ~PdaTest() override { player->pdaGui = nullptr; }
    const vxDeclPDA* Pda(const char* name) {
        return static_cast<const vxDeclPDA*>(decls.FindType(DECL_PDA, name, false));
    }

    vxPdaDecls decls;
    vxScopedGlobal<vxDeclManager> declsSwap{declManager, &decls};
    vxGuiDouble pdaGui;
};

}  // namespace pdatest

#endif
