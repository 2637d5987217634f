// The engine's reader of what collides takes each material's own content and surface flags and
// its two-sided cull; no material collides with nothing.
#include <gtest/gtest.h>

#include "renderer/Material.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Checks the engine's own material reader, not the test table, against two materials parsed from
// text: one that states no flags and one that states several.
TEST(CollisionMaterialsTest, TheEngineReaderTakesTheMaterialsOwnFlags) {
    ASSERT_NE(engineCollisionMaterials, nullptr);
    // The doubles come first so that they are destroyed last, after the materials and the scoped
    // installs that point at them.
    vxMaterialDeclsDouble decls;
    vxImageManagerDouble images;
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
    vxTestMaterial wall("textures/wall\n{\n{\nmap textures/wall\n}\n}\n");
    vxTestMaterial clip("textures/clip\n{\nnonsolid\nplayerclip\nslick\ntwosided\n}\n");
    ASSERT_TRUE(wall.parsed);
    ASSERT_TRUE(clip.parsed);

    const vxCollisionMaterials* engine = engineCollisionMaterials;
    EXPECT_EQ(engine->GetContentFlags(wall.material.get()), wall->GetContentFlags());
    // The wall text names no contents, so solid is the default.
    EXPECT_NE(engine->GetContentFlags(wall.material.get()) & CONTENTS_SOLID, 0);
    EXPECT_FALSE(engine->IsTwoSided(wall.material.get()));

    // The nonsolid keyword removes that default, while playerclip, slick and twosided each show up
    // through their own query.
    EXPECT_EQ(engine->GetContentFlags(clip.material.get()) & CONTENTS_SOLID, 0);
    EXPECT_NE(engine->GetContentFlags(clip.material.get()) & CONTENTS_PLAYERCLIP, 0);
    EXPECT_NE(engine->GetSurfaceFlags(clip.material.get()) & SURF_SLICK, 0);
    EXPECT_TRUE(engine->IsTwoSided(clip.material.get()));

    // A null material must answer with zeros, not be dereferenced.
    EXPECT_EQ(engine->GetContentFlags(nullptr), 0);
    EXPECT_EQ(engine->GetSurfaceFlags(nullptr), 0);
    EXPECT_FALSE(engine->IsTwoSided(nullptr));
}

}  // namespace
