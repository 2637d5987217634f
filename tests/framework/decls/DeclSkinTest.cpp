// Skins: first match wins, materials that draw nothing stay, model lines, the implicit skin
// of a material's name and the default skin of a broken text.
#include <gtest/gtest.h>

#include "framework/decls/DeclSkin.h"
#include "renderer/Material.h"
#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

// Materials are compared by pointer or by name after a remap, so each test needs its materials in
// place as well as its skins.
class DeclSkinTest : public DeclTypesFixture {
protected:
    const vxMaterial* M(const char* name) { return declManagerLocal.FindMaterial(name, false); }
};

TEST_F(DeclSkinTest, FirstMatchWinsAndUndrawnMaterialsStay) {
    // The material nostage has no stages and draws nothing. guionly has no stage either, but its
    // GUI surface counts as something drawn, so a skin may replace it.
    PutGame("materials/m.mtr",
            "a { diffusemap textures/a } b { diffusemap textures/b } c { diffusemap textures/c }\n"
            "d { diffusemap textures/d } nostage { } guionly { guisurf entity }\n");
    // Entries are pairs, from and to, and a star matches any material. Order decides: in pairfirst
    // a becomes b before the star is reached, while in starfirst the star takes a first and the
    // pair after it has no effect.
    PutGame("skins/s.skin",
            "skin star { \"*\" c }\n"
            "skin pairfirst { a b * c }\n"
            "skin starfirst { * c a b }\n"
            "skin models { model models/one.lwo MODEL \"models/two.lwo\" }\n");
    StartTypes();
    struct Case {
        const char* skin;
        const char* material;
        const char* drawnAs;
    } cases[] = {
        {"star", "a", "c"},      {"star", "nostage", "nostage"}, {"star", "guionly", "c"}, {"pairfirst", "a", "b"},
        {"pairfirst", "d", "c"}, {"starfirst", "a", "c"},        {"models", "a", "a"},
    };
    // The skin models has no pairs, so a comes back as itself.
    for (const Case& c : cases) {
        const vxDeclSkin* skin = declManagerLocal.FindSkin(c.skin, false);
        ASSERT_NE(skin, nullptr) << c.skin;
        const vxMaterial* drawn = skin->RemapMaterial(M(c.material));
        ASSERT_NE(drawn, nullptr);
        EXPECT_STREQ(drawn->GetName(), c.drawnAs) << c.skin << " " << c.material;
    }
    // No material in gives no material out.
    EXPECT_EQ(declManagerLocal.FindSkin("star")->RemapMaterial(nullptr), nullptr);

    const vxDeclSkin* models = declManagerLocal.FindSkin("models");
    EXPECT_EQ(models->ModelCount(), 2);
    EXPECT_STREQ(models->ModelName(0), "models/one.lwo");
    EXPECT_STREQ(models->ModelName(1), "models/two.lwo");
    // An index outside the list gives an empty string, not null.
    EXPECT_STREQ(models->ModelName(2), "");
    EXPECT_STREQ(models->ModelName(-1), "");
}

TEST_F(DeclSkinTest, ImplicitAndDefaultSkins) {
    PutGame("materials/m.mtr", "a { diffusemap textures/a } b { diffusemap textures/b }");
    PutGame("skins/s.skin", "skin cut { a b\nc");
    StartTypes();

    // A skin named after a material maps the default material to it.
    const vxDeclSkin* implicit = declManagerLocal.FindSkin("a");
    // The state is PARSED although no file holds a skin a: the material's name is enough to make
    // one. Materials other than the default stay as they are.
    EXPECT_EQ(implicit->GetState(), PARSED);
    EXPECT_EQ(implicit->RemapMaterial(M("_default")), M("a"));
    EXPECT_EQ(implicit->RemapMaterial(M("b")), M("b"));

    const vxDeclSkin* missing = declManagerLocal.FindSkin("nothing");
    EXPECT_EQ(missing->GetState(), DEFAULTED);
    // No skin or material has this name, so the default skin is used, which turns b into the
    // default material.
    EXPECT_EQ(missing->RemapMaterial(M("b")), M("_default"));

    // Clears earlier output so that just the warnings from parsing cut are compared.
    testCommon.Reset();
    const vxDeclSkin* cut = declManagerLocal.FindSkin("cut");
    EXPECT_EQ(Warnings(), "file skins/s.skin, line 2: Unexpected end of file\n");
    EXPECT_EQ(cut->GetState(), DEFAULTED);
    // The pair a b was complete before the text broke off at c, but it is dropped with the rest: a
    // becomes the default material, not b.
    EXPECT_EQ(cut->RemapMaterial(M("a")), M("_default"));
}

}  // namespace
