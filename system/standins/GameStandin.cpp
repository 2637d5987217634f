// Stands in for the game until it lands: no entities, no maps. At start-up it registers the
// game's declaration types and folders, as the game will, so their files are read and listed.
#include "framework/decls/DeclManager.h"
#include "game/Game.h"

// Model definitions are plain declarations until the animation code brings their class.
static vxDecl* AllocPlainDecl() { return new vxDecl; }

class vxGameStandin : public vxGame {
public:
    void InitGame() override {
        declManager->RegisterDeclType("model", DECL_MODELDEF, AllocPlainDecl);
        declManager->RegisterDeclType("export", DECL_MODELEXPORT, AllocPlainDecl);
        declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
        declManager->RegisterDeclFolder("fx", ".fx", DECL_FX);
        declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
        declManager->RegisterDeclFolder("af", ".af", DECL_AF);
        declManager->RegisterDeclFolder("newpdas", ".pda", DECL_PDA);
    }
    void ShutdownGame() override {}
    void PrecacheDictMedia(const vxDict*) override {}
};

static vxGameStandin gameStandin;
vxGame* game = &gameStandin;
