// What the weapon's skin and network tests share: the weapon fixture with declarations that also
// hold real skin declarations, numbered in the order they are added.
#ifndef VX_TESTS_GAME_PLAYER_WEAPONSKINTESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_WEAPONSKINTESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "framework/decls/DeclSkin.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace weapontest {

// Keeps real skin declarations in one list that is read by name, index and count. AddSkin appends
// to two parallel vectors, the skin and its record, and FindSkin relies on their shared order. The
// fixture's swap member puts this manager in place of the one its base class installed.
class vxSkinWeaponDecls : public vxWeaponDecls {
public:
    const vxDeclSkin* AddSkin(const char* name) {
        skins.emplace_back(new vxDeclSkin);
        // The skin is already in its vector, so size minus one is its own index: 0 for the first,
        // 1 for the second.
        records.emplace_back(
            new vxDeclRecordDouble(skins.back().get(), name, DECL_SKIN, static_cast<int>(skins.size()) - 1));
        return skins.back().get();
    }
    // Of two skins with one name the first added wins; an unknown name gives null whatever the
    // flag.
    const vxDeclSkin* FindSkin(const char* name, bool) override {
        for (size_t i = 0; i < skins.size(); i++) {
            if (records[i]->name == name) {
                return skins[i].get();
            }
        }
        return nullptr;
    }
    const vxDeclSkin* SkinByIndex(int index, bool) override {
        return index >= 0 && index < static_cast<int>(skins.size()) ? skins[index].get() : nullptr;
    }
    int GetNumDecls(declType_t type) override {
        return type == DECL_SKIN ? static_cast<int>(skins.size()) : vxWeaponDecls::GetNumDecls(type);
    }

private:
    std::vector<std::unique_ptr<vxDeclSkin>> skins;
    std::vector<std::unique_ptr<vxDeclRecordDouble>> records;
};

// The weapon fixture over the skin-holding declarations, with the same definitions.
class WeaponSkinTest : public WeaponTest {
protected:
    WeaponSkinTest() {
        // The base constructor filled weaponDecls, a separate object, so the definitions are
        // entered again here.
        skinDecls.game = &game;
        skinDecls.Define("player_body", actortest::BODY_DEF);
        skinDecls.Add(DECL_ENTITYDEF, "info_player_start");
        skinDecls.Add(DECL_ENTITYDEF, "player_test");
        skinDecls.AddDecl(DECL_PARTICLE, "demo/smoke");
        skinDecls.Define("weapon_pistol_world", "{\n    mesh models/md5/weapons/pistol.md5mesh\n}\n");
    }
    ~WeaponSkinTest() override {
        // The base destructor's own sweep comes too late: skinDecls is destroyed before it runs.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        skinDecls.Clear();
    }

    vxSkinWeaponDecls skinDecls;
    vxScopedGlobal<vxDeclManager> skinDeclsSwap{declManager, &skinDecls};
};

}  // namespace weapontest

#endif
