// Stands in for the game until it lands: no entities, no maps. At start-up it registers the
// game's declaration types and folders, as the game will, so their files are read and listed.
#include "system/standins/GameStandin.h"

#include "core/lib/Dict.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"

namespace {

// Model definitions are plain declarations until the animation code brings their class.
vxDecl* AllocPlainDecl() { return new vxDecl; }

const int NO_PRECACHE_TOOLS = EDITOR_RADIANT | 0x800;

}  // namespace

// Large steps: the list grows by one at each definition parsed.
vxGameStandin::vxGameStandin() : precachedNames(4096) {}

void vxGameStandin::InitGame() {
    declManager->RegisterDeclType("model", DECL_MODELDEF, AllocPlainDecl);
    declManager->RegisterDeclType("export", DECL_MODELEXPORT, AllocPlainDecl);
    declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
    declManager->RegisterDeclFolder("fx", ".fx", DECL_FX);
    declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
    declManager->RegisterDeclFolder("af", ".af", DECL_AF);
    declManager->RegisterDeclFolder("newpdas", ".pda", DECL_PDA);
}

void vxGameStandin::ShutdownGame() {
    precachedNames.Clear();
    precachedNone = 0;
}

void vxGameStandin::PrecacheDictMedia(const vxDict* dict) {
    if (editorFlags & NO_PRECACHE_TOOLS) {
        return;
    }
    if (!dict) {
        precachedNone++;
        return;
    }
    precachedNames.Append(dict->GetString("classname"));
}

vxGameStandin gameStandin;
vxGame* game = &gameStandin;
