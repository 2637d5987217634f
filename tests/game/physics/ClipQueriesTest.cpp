// The clip world's queries on the room fixture: what rays and boxes hit (floor, step, slopes,
// ceiling, ladder, water, the crate), and the rules of the queries: the world first, nearest
// wins, the huge-move refusal, render models, Motion's composition, contacts and contents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/math/Angles.h"
#include "core/math/Rotation.h"
#include "game/physics/Clip.h"
#include "tests/game/physics/ClipModelTestAccess.h"
#include "tests/game/physics/PhysicsTestSupport.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// One render entity, handle 1, whose mesh answers every trace with a fixed hit.
class vxTraceRenderWorld : public vxRenderWorldDouble {
public:
    // A test fills in the bounds before it makes a clip model for handle 1, since that model's
    // bounds are expected to equal these.
    renderEntity_t entity{};
    // Copied whole into each answer for handle 1, so a test chooses fraction, point, normal,
    // material and joint here and can compare them exactly with what the clip world reports.
    modelTrace_t hit{};
    // Mutable because ModelTrace is const. A count that stays 0 shows the clip world turned a
    // model down without asking the renderer.
    mutable int traces = 0;
    const renderEntity_t* GetRenderEntity(int handle) const override { return handle == 1 ? &entity : nullptr; }
    // Ignores the two points and the float it is given, so even a segment far from the mesh would
    // be answered with a hit. A test for a miss therefore has to look at the count of traces, not
    // at the result.
    bool ModelTrace(modelTrace_t& trace, int handle, const vxVec3&, const vxVec3&, float) const override {
        traces++;
        // Counted before this check, so a question about another handle still shows up in traces,
        // and its caller's trace is left as it was.
        if (handle != 1) {
            return false;
        }
        trace = hit;
        return true;
    }
};

class ClipQueriesTest : public PhysicsTest {
protected:
    // GoogleTest builds a new fixture for each test, so the map is loaded again and links,
    // counters and printed text from one test do not reach the next.
    ClipQueriesTest() { LoadMap("maps/physics/room.map"); }

    // A cube with sides of twice half, centred on its own origin. The fixture keeps ownership, so
    // the returned pointer is good until the test ends and must not be deleted.
    vxClipModel* Box(float half) {
        models.emplace_back(new vxClipModel(BoxTrm(vxVec3(-half, -half, -half), vxVec3(half, half, half))));
        return models.back().get();
    }
    // Links the cube unrotated. The id is the clip number that comes back in a hit's c.id, which
    // tells apart several models of one entity.
    vxClipModel* LinkedBox(vxEntity* ent, const vxVec3& origin, float half, int id = 0) {
        vxClipModel* cm = Box(half);
        cm->Link(game.clip, ent, id, origin, mat3Identity);
        return cm;
    }
    // A hit without a material gives an empty string rather than null, so a string comparison
    // fails with a readable message.
    const char* MaterialName(const vxTraceResult& tr) {
        return tr.c.material ? materials.GetMaterialName(tr.c.material) : "";
    }

    // Held by pointer so that growth of the vector never moves a model that is already linked. As
    // a member of the derived class it is destroyed before the members of PhysicsTest.
    std::vector<std::unique_ptr<vxClipModel>> models;
};

TEST_F(ClipQueriesTest, TheRoom) {
    vxEntity* crateEntity = SpawnEntity(20, "crate");
    vxClipModel crate("crate");
    // Linked at the zero origin and yet hit at y 256 below: the crate's geometry carries its place
    // in the room. The 3 is the clip number the crate hit must report.
    crate.Link(game.clip, crateEntity, 3, zeroVec3, mat3Identity);
    struct Case {
        const char* name;
        float boxHalf;  // 0 for a ray
        vxVec3 start, end;
        // 4094 is the number the world reports, the same that other tests here get as
        // ENTITYNUM_WORLD from the floor.
        int entityNum;
        vxVec3 normal;
        // Index into endpos: 0 is x, 1 is y, 2 is z. One axis is enough, because the moves run
        // along a single axis.
        int axis;
        float endAxisValue;  // the end position along that axis
        const char* material;
    };
    // Sine and cosine of 45 degrees, so the normal (s45, 0, s45) has unit length. The 50 degree
    // slope has its sine in x and its cosine in z in the same way.
    const float s45 = 0.70710677f;
    // For a box the expected value is the place of its centre. Against the step the face is at x
    // 64, so a box of half size 8 stops at 64 - 8 = 56; it travels at z 9, its bottom 1 unit above
    // the floor, so that the step and not the floor stops it. The box in the water reaches the
    // floor at z 4 because the sweep asks for solids and water is not one.
    const Case cases[] = {
        {"a box onto the floor", 8, vxVec3(0, -200, 64), vxVec3(0, -200, -64), 4094, vxVec3(0, 0, 1), 2, 8,
         "textures/floor"},
        {"a box against the 16-unit step", 8, vxVec3(0, 0, 9), vxVec3(200, 0, 9), 4094, vxVec3(-1, 0, 0), 0, 56,
         "textures/floor"},
        {"a ray onto the 45 degree slope", 0, vxVec3(-200, 0, 300), vxVec3(-200, 0, 0), 4094, vxVec3(s45, 0, s45), 2,
         72, "textures/floor"},
        {"a ray onto the 50 degree slope", 0, vxVec3(-200, 192, 300), vxVec3(-200, 192, 0), 4094,
         vxVec3(0.76604444f, 0, 0.64278761f), 2, 85.8f, "textures/floor"},
        {"a ray up into the ceiling at 60", 0, vxVec3(320, -384, 10), vxVec3(320, -384, 100), 4094, vxVec3(0, 0, -1), 2,
         60, "textures/floor"},
        {"a ray into the ladder", 0, vxVec3(400, 0, 64), vxVec3(520, 0, 64), 4094, vxVec3(-1, 0, 0), 0, 496,
         "textures/ladder"},
        {"a ray into the crate", 0, vxVec3(0, 200, 32), vxVec3(0, 400, 32), 20, vxVec3(0, -1, 0), 1, 256,
         "textures/floor"},
        {"a box through the water to the floor", 4, vxVec3(300, 300, 40), vxVec3(300, 300, -40), 4094, vxVec3(0, 0, 1),
         2, 4, "textures/floor"},
    };
    for (const Case& c : cases) {
        vxTraceResult tr;
        // A null model makes the sweep a ray; a half size of 0 selects it.
        const vxClipModel* mdl = c.boxHalf > 0 ? Box(c.boxHalf) : nullptr;
        EXPECT_TRUE(game.clip.Translation(tr, c.start, c.end, mdl, mat3Identity, CONTENTS_SOLID, nullptr)) << c.name;
        EXPECT_EQ(tr.c.entityNum, c.entityNum) << c.name;
        // The length of the difference bounds the error of all three components with one check.
        EXPECT_NEAR((tr.c.normal - c.normal).Length(), 0.0f, 1e-3f) << c.name;
        // Swept shapes stop a little in front of what they hit.
        EXPECT_NEAR(tr.endpos[c.axis], c.endAxisValue, 0.5f) << c.name;
        EXPECT_STREQ(MaterialName(tr), c.material) << c.name;
        if (c.entityNum == 20) {
            // Checked for the crate alone, the one case here whose model was linked with a clip
            // number of its own.
            EXPECT_EQ(tr.c.id, 3) << c.name;
        }
    }
    // The ray above proves that the ladder's face carries this material; this proves that the
    // material carries the flag.
    const vxMaterial* ladder = materials.FindMaterial("textures/ladder", false);
    EXPECT_EQ(materials.GetSurfaceFlags(ladder), SURF_LADDER);

    struct ContentsCase {
        const char* name;
        vxVec3 point;
        int mask;
        int contents;
    };
    // The same point in the water is asked twice: the mask decides whether its contents are
    // reported, and with solids alone the answer is 0.
    const ContentsCase contentsCases[] = {
        {"in the water", vxVec3(300, 300, 10), MASK_ALL, CONTENTS_WATER},
        {"in the water, solids asked", vxVec3(300, 300, 10), CONTENTS_SOLID, 0},
        {"in the crate", vxVec3(0, 288, 32), MASK_ALL, CONTENTS_SOLID},
        {"in the air", vxVec3(0, 0, 100), MASK_ALL, 0},
    };
    for (const ContentsCase& c : contentsCases) {
        // Compared for equality rather than by testing a bit, so an extra content bit also fails.
        // The null model asks about a single point.
        EXPECT_EQ(game.clip.Contents(c.point, nullptr, mat3Identity, c.mask, nullptr), c.contents) << c.name;
    }
}

TEST_F(ClipQueriesTest, NothingHit) {
    vxTraceResult tr;
    // The ray goes up from z 100 through empty air. A miss returns false with fraction 1 and the
    // exact end, so the comparisons below need no tolerance.
    EXPECT_FALSE(game.clip.Translation(tr, vxVec3(0, 0, 100), vxVec3(0, 0, 200), nullptr, mat3Identity, CONTENTS_SOLID,
                                       nullptr));
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.endpos, vxVec3(0, 0, 200));
    EXPECT_EQ(tr.c.entityNum, ENTITYNUM_NONE);

    // With the world as pass entity the world is never tested; the contact stays cleared.
    vxEntity* world = SpawnEntity(ENTITYNUM_WORLD, "world");
    // This ray would cross the floor half-way at z 0, so reaching the end proves that the world
    // was passed over.
    EXPECT_FALSE(
        game.clip.Translation(tr, vxVec3(0, 0, 100), vxVec3(0, 0, -100), nullptr, mat3Identity, CONTENTS_SOLID, world));
    // 0 here and not ENTITYNUM_NONE as in the miss above. Whether something was hit has to be read
    // from the return value or the fraction, not from the entity number.
    EXPECT_EQ(tr.c.entityNum, 0);
    EXPECT_EQ(tr.endpos, vxVec3(0, 0, -100));
}

TEST_F(ClipQueriesTest, HugeMovesAreRefused) {
    vxEntity* mover = SpawnEntity(3, "mover");
    // Linked to an entity because the refusal's message names the entity when the model has one;
    // the loose model further down gets the shorter message.
    vxClipModel* box = LinkedBox(mover, vxVec3(-400, 0, 100), 4);
    const vxVec3 start(-400, 0, 100);
    vxTraceResult tr;
    game.printed.clear();
    // A refusal counts as a hit: it returns true with fraction 0 at the start and blames the
    // world, so a caller that moves to endpos stays where it is.
    EXPECT_TRUE(
        game.clip.Translation(tr, start, start + vxVec3(0, 4096.01f, 0), box, mat3Identity, CONTENTS_SOLID, mover));
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.endpos, start);
    EXPECT_EQ(tr.c.point, start);
    EXPECT_EQ(tr.c.entityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(game.printed, "huge translation for clip model 0 on entity 3 'mover'\n");
    // The refusal comes before the sweep is counted, so the counter still has its starting value.
    EXPECT_EQ(game.clip.numTranslations, 0);

    // Exactly 4096 units is traced: it meets the wall.
    game.printed.clear();
    // The limit itself is allowed: the move is 4096 long, from x -400 towards 3696, and the wall
    // ends it on the way.
    EXPECT_TRUE(game.clip.Translation(tr, start, start + vxVec3(4096, 0, 0), box, mat3Identity, CONTENTS_SOLID, mover));
    EXPECT_GT(tr.fraction, 0.0f);
    EXPECT_EQ(game.printed, "");

    vxClipModel loose(BoxTrm(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)));
    // The query against entities alone has the same limit. This model was never linked, so the
    // message ends after its number.
    game.clip.TranslationEntities(tr, start, start + vxVec3(0, 0, 5000), &loose, mat3Identity, MASK_ALL, nullptr);
    EXPECT_EQ(game.printed, "huge translation for clip model 0\n");
    // A ray is never refused.
    EXPECT_TRUE(game.clip.Translation(tr, vxVec3(0, 0, 5000), vxVec3(0, 0, -100), nullptr, mat3Identity, CONTENTS_SOLID,
                                      nullptr));
    // The ray is 5100 units long, well over the limit for models, and still finds the floor after
    // 5000 of them.
    EXPECT_NEAR(tr.endpos.z, 0.0f, 0.5f);
}

TEST_F(ClipQueriesTest, NearestWinsTheWorldFirst) {
    vxEntity* near = SpawnEntity(5, "near");
    vxEntity* below = SpawnEntity(6, "below");
    // Its top is at 32 + 4 = 36, which is where the ray must end. The 7 shows that the clip number
    // comes from the winning model.
    LinkedBox(near, vxVec3(0, -200, 32), 4, 7);
    // Spans z -44 to -36, wholly under the floor at 0, although the full ray down to -64 would
    // pass through it.
    LinkedBox(below, vxVec3(0, -200, -40), 4);
    vxTraceResult tr;
    // The floor stops the ray half-way; the box above it is nearer and wins, the one below the
    // floor is not even gathered.
    game.clip.numTranslations = 0;
    EXPECT_TRUE(
        game.clip.Translation(tr, vxVec3(0, -200, 64), vxVec3(0, -200, -64), nullptr, mat3Identity, MASK_ALL, nullptr));
    EXPECT_EQ(tr.c.entityNum, 5);
    EXPECT_EQ(tr.c.id, 7);
    EXPECT_NEAR(tr.endpos.z, 36.0f, 0.5f);
    // One sweep against the world and one against the near box. The world's hit shortens the part
    // searched for entities, so the box under the floor costs no sweep.
    EXPECT_EQ(game.clip.numTranslations, 2);

    // The world and an entity at the same fraction: the world.
    vxEntity* flush = SpawnEntity(8, "flush");
    vxClipModel* slab = Box(4);
    // A centre at z -4 with half size 4 puts the top at 0, level with the floor, so both are met
    // half-way down. A tie leaves the world's hit in place.
    slab->Link(game.clip, flush, 0, vxVec3(100, -200, -4), mat3Identity);
    EXPECT_TRUE(game.clip.Translation(tr, vxVec3(100, -200, 64), vxVec3(100, -200, -64), nullptr, mat3Identity,
                                      MASK_ALL, nullptr));
    EXPECT_EQ(tr.c.entityNum, ENTITYNUM_WORLD);
}

TEST_F(ClipQueriesTest, RenderModelsAreRayTracedNeverRotatedAgainst) {
    vxTraceRenderWorld renderWorld;
    // Taken over as the clip model's bounds. They reach 16 units to each side in x and y, which
    // the segment at x 200 below stays clear of.
    renderWorld.entity.bounds = vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 64));
    renderWorld.hit.fraction = 0.25f;
    renderWorld.hit.point = vxVec3(0, -16, 32);
    renderWorld.hit.normal = vxVec3(0, -1, 0);
    renderWorld.hit.material = materials.FindMaterial("textures/water", false);
    renderWorld.hit.jointNumber = 5;
    // Installed before the clip model is made, as that model needs entity 1 for its bounds. Being
    // declared between the two, it is also destroyed after the model and before the double.
    vxScopedGlobal<vxRenderWorld> installed(gameRenderWorld, &renderWorld);

    vxEntity* actor = SpawnEntity(9, "actor");
    vxClipModel mesh(1);
    // A model made from a render handle has these contents, so a sweep finds it when its mask
    // includes that bit.
    EXPECT_EQ(mesh.GetContents(), CONTENTS_RENDERMODEL);
    EXPECT_EQ(mesh.GetBounds(), renderWorld.entity.bounds);
    mesh.Link(game.clip, actor, 0, vxVec3(0, 0, 0), mat3Identity);

    vxTraceResult tr;
    EXPECT_TRUE(game.clip.Translation(tr, vxVec3(0, -100, 32), vxVec3(0, 100, 32), nullptr, mat3Identity,
                                      CONTENTS_RENDERMODEL, nullptr));
    EXPECT_EQ(tr.fraction, 0.25f);
    EXPECT_EQ(tr.c.entityNum, 9);
    // A joint is reported as -1 minus its number, here -6. Joint 0 gives -1, so joints never
    // collide with clip numbers of 0 and up.
    EXPECT_EQ(tr.c.id, -1 - 5);
    EXPECT_EQ(tr.c.type, ContactTraceVertex);
    // The contents come from the material that was hit, water, and not from the clip model, whose
    // own contents are CONTENTS_RENDERMODEL.
    EXPECT_EQ(tr.c.contents, CONTENTS_WATER);
    // The plane's distance is the normal times the point: (0, -1, 0) with (0, -16, 32) gives 16.
    EXPECT_FLOAT_EQ(tr.c.dist, 16.0f);
    EXPECT_EQ(game.clip.numRenderModelTraces, 1);

    // A rotation skips it.
    vxClipModel* arm = Box(2);
    // The axis stands 20 units from the arm's start, so the arm travels along an arc instead of
    // turning in place.
    const vxRotation turn(vxVec3(0, -40, 32), vxVec3(0, 0, 1), 90);
    renderWorld.traces = 0;
    EXPECT_FALSE(game.clip.Rotation(tr, vxVec3(0, -20, 32), turn, arm, mat3Identity, CONTENTS_RENDERMODEL, nullptr));
    EXPECT_EQ(renderWorld.traces, 0);
    // A segment that misses the grown bounds asks nothing.
    game.clip.Translation(tr, vxVec3(200, -100, 32), vxVec3(200, 100, 32), nullptr, mat3Identity, CONTENTS_RENDERMODEL,
                          nullptr);
    // The double would have reported a hit for this segment, so the count of 0 shows that the
    // bounds ruled it out first.
    EXPECT_EQ(renderWorld.traces, 0);
}

TEST_F(ClipQueriesTest, MotionIsATranslationThenARotation) {
    vxClipModel* box = Box(8);
    vxTraceResult motion, translation, rotation;
    const vxVec3 start(0, -200, 100);
    const vxVec3 end(0, -200, -100);

    // A zero angle: the translation.
    EXPECT_TRUE(game.clip.Motion(motion, start, end, vxRotation(start, vxVec3(0, 0, 1), 0), box, mat3Identity,
                                 CONTENTS_SOLID, nullptr));
    game.clip.Translation(translation, start, end, box, mat3Identity, CONTENTS_SOLID, nullptr);
    // Exact equality: with a zero angle, Motion must give the very answer of the plain
    // translation, not one close to it.
    EXPECT_EQ(motion.fraction, translation.fraction);
    EXPECT_EQ(motion.endpos, translation.endpos);

    // Equal start and end: the rotation.
    const vxRotation turn(start, vxVec3(0, 0, 1), 45);
    // The box turns about its own centre in open air at z 100, so nothing stops it and the call
    // returns false.
    EXPECT_FALSE(game.clip.Motion(motion, start, start, turn, box, mat3Identity, CONTENTS_SOLID, nullptr));
    game.clip.Rotation(rotation, start, turn, box, mat3Identity, CONTENTS_SOLID, nullptr);
    EXPECT_EQ(motion.fraction, 1.0f);
    EXPECT_TRUE(motion.endAxis.Compare(rotation.endAxis, 1e-6f));

    // Blocked at once in the translation part (resting on the floor, moving down), it still turns
    // in place; the hit's fraction is the translation's, and the translation's motion never counted.
    const vxVec3 resting(0, -200, 8.25f);
    game.clip.numMotions = 0;
    EXPECT_TRUE(game.clip.Motion(motion, resting, resting - vxVec3(0, 0, 10), vxRotation(resting, vxVec3(0, 0, 1), 30),
                                 box, mat3Identity, CONTENTS_SOLID, nullptr));
    // The free turn that follows would have fraction 1 by itself. The translation's 0 has to
    // survive it, or a caller would take the move for completed.
    EXPECT_EQ(motion.fraction, 0.0f);
    // The full 30 degrees are reached although the position did not change.
    EXPECT_TRUE(motion.endAxis.Compare(vxRotation(resting, vxVec3(0, 0, 1), 30).ToMat3(), 1e-5f));
    EXPECT_EQ(game.clip.numMotions, 0);

    // A null model ignores the rotation.
    EXPECT_FALSE(game.clip.Motion(motion, vxVec3(0, 0, 50), vxVec3(0, 0, 50), turn, nullptr, mat3Identity,
                                  CONTENTS_SOLID, nullptr));
    EXPECT_EQ(motion.endpos, vxVec3(0, 0, 50));
}

TEST_F(ClipQueriesTest, ContactsStopAtTheMaximumWorldFirst) {
    vxEntity* crateEntity = SpawnEntity(20, "crate");
    vxClipModel crate("crate");
    crate.Link(game.clip, crateEntity, 2, zeroVec3, mat3Identity);
    // A box resting on the floor beside the crate's -y face.
    vxClipModel* box = Box(8);
    // With half size 8 the box ends at y 255.5 and z 0.5, half a unit from the crate's face at 256
    // and from the floor at 0.
    const vxVec3 start(0, 247.5f, 8.5f);
    vxContactInfo contacts[16];
    // The first three numbers are the direction in which contacts are sought, here down; the last
    // three stay zero in both searches.
    vxVec6 dir(0, 0, -1, 0, 0, 0);
    const int all = game.clip.Contacts(contacts, 16, start, dir, 2.0f, box, mat3Identity, CONTENTS_SOLID, nullptr);
    // Fatal on failure, because the limit of 2 below means something only if there are at least
    // two contacts to find.
    ASSERT_GT(all, 1);
    EXPECT_EQ(contacts[0].entityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(contacts[0].id, 0);
    const int two = game.clip.Contacts(contacts, 2, start, dir, 2.0f, box, mat3Identity, CONTENTS_SOLID, nullptr);
    EXPECT_EQ(two, 2);
    // The world fills both places before an entity is asked, so a small array may hold nothing but
    // floor contacts.
    EXPECT_EQ(contacts[1].entityNum, ENTITYNUM_WORLD);

    // Against the crate: contacts carry its entity number and clip number.
    vxVec6 side(0, 1, 0, 0, 0, 0);
    // At z 40 the bottom is 32 units above the floor, beyond the search depth of 2, while the
    // crate's face is still half a unit away in +y.
    const int n =
        game.clip.Contacts(contacts, 16, vxVec3(0, 247.5f, 40), side, 2.0f, box, mat3Identity, CONTENTS_SOLID, nullptr);
    // Stops the test when nothing was found, since n - 1 would then index before the array.
    ASSERT_GT(n, 0);
    EXPECT_EQ(contacts[n - 1].entityNum, 20);
    EXPECT_EQ(contacts[n - 1].id, 2);
}

TEST_F(ClipQueriesTest, ContentsSkipsModelsItHasNothingToLearnFrom) {
    vxEntity* pool = SpawnEntity(11, "pool");
    // The two boxes cover x -8 to 8 and -6 to 10, so the point at x 1 lies inside both.
    vxClipModel* a = LinkedBox(pool, vxVec3(0, 0, 100), 8);
    vxClipModel* b = LinkedBox(pool, vxVec3(2, 0, 100), 8, 1);
    a->SetContents(CONTENTS_WATER);
    b->SetContents(CONTENTS_WATER);
    game.clip.numContents = 0;
    EXPECT_EQ(game.clip.Contents(vxVec3(1, 0, 100), nullptr, mat3Identity, CONTENTS_WATER, nullptr), CONTENTS_WATER);
    // The world, then one of the two: the other adds nothing new.
    EXPECT_EQ(game.clip.numContents, 2);
    // Never a bit outside the mask.
    b->SetContents(CONTENTS_WATER | CONTENTS_BODY);
    // Only one of the models has the body bit, and it has the water bit too. The answer leaves the
    // water out because the mask does.
    EXPECT_EQ(game.clip.Contents(vxVec3(1, 0, 100), nullptr, mat3Identity, CONTENTS_BODY, nullptr), CONTENTS_BODY);
    // A model as the shape, turned.
    vxClipModel* probe = Box(1);
    // The probe is inside both boxes, but they belong to the pass entity and are skipped; the
    // world holds only air there, which leaves 0.
    EXPECT_EQ(game.clip.Contents(vxVec3(1, 0, 100), probe, vxAngles(0, 45, 0).ToMat3(), MASK_ALL, pool), 0);
}

TEST_F(ClipQueriesTest, TraceBoundsAndTheGameLocalForwarding) {
    vxTraceResult tr;
    EXPECT_TRUE(game.clip.TraceBounds(tr, vxVec3(0, -200, 64), vxVec3(0, -200, -64),
                                      vxBounds(vxVec3(-4, -4, -4), vxVec3(4, 4, 4)), CONTENTS_SOLID, nullptr));
    EXPECT_NEAR(tr.endpos.z, 4.0f, 0.5f);
    // TraceBounds is handed bounds and not a model; afterwards the clip world's temporary model
    // must be a trace model.
    EXPECT_TRUE(game.clip.TemporaryClipModel()->IsTraceModel());

    // The game local's own forms reach the clip world.
    vxGameLocal& local = game;
    // The qualified name turns off virtual dispatch, so vxGameLocal's own body runs even where the
    // class of the test's game overrides it.
    local.vxGameLocal::ClipTranslation(tr, vxVec3(0, 0, 64), vxVec3(0, 0, -64), mat3Identity, CONTENTS_SOLID, nullptr);
    EXPECT_NEAR(tr.endpos.z, 0.0f, 0.5f);
    local.vxGameLocal::ClipTraceBounds(tr, vxVec3(0, 0, 64), vxVec3(0, 0, -64), vxVec3(-2, -2, -2), vxVec3(2, 2, 2),
                                       CONTENTS_SOLID, nullptr);
    EXPECT_NEAR(tr.endpos.z, 2.0f, 0.5f);
}

TEST_F(ClipQueriesTest, AModelWithoutATraceModelIsAGameError) {
    // A model made by name can be an obstacle, as in the other tests, but it cannot be the shape
    // that is moved or tested.
    vxClipModel crate("crate");
    vxTraceResult tr;
    EXPECT_EQ(ErrorOf([&] {
                  game.clip.Translation(tr, vxVec3(0, 0, 64), vxVec3(0, 0, 0), &crate, mat3Identity, MASK_ALL, nullptr);
              }),
              "TraceModelForClipModel: clip model 0 is not a trace model\n");
    // Giving the model an entity without linking it is enough for the message to name that entity.
    crate.SetEntity(SpawnEntity(4, "crate"));
    EXPECT_EQ(ErrorOf([&] { game.clip.Contents(vxVec3(0, 0, 64), &crate, mat3Identity, MASK_ALL, nullptr); }),
              "TraceModelForClipModel: clip model 0 on 'crate' is not a trace model\n");
}

}  // namespace

namespace {

TEST_F(ClipQueriesTest, ContactFeatures) {
    // A box dropped on the floor touches it with one of its vertices: the floor's polygon.
    vxTraceResult tr;
    // The return value is not looked at; the fatal check of the contact type below ends the test
    // if the hit is not of the expected kind.
    game.clip.Translation(tr, vxVec3(0, -200, 64), vxVec3(0, -200, -64), Box(8), mat3Identity, CONTENTS_SOLID, nullptr);
    ASSERT_EQ(tr.c.type, ContactTraceVertex);
    vxFixedWinding winding;
    // The contact is with the world, so there is no clip model to pass. A vertex of the box
    // touched a face, and the feature handed back is that face: at least three points, each on the
    // floor at z 0.
    EXPECT_TRUE(game.clip.GetModelContactFeature(tr.c, nullptr, winding));
    EXPECT_GE(winding.GetNumPoints(), 3);
    for (int i = 0; i < winding.GetNumPoints(); i++) {
        EXPECT_NEAR(winding[i].z, 0.0f, 1e-3f);
    }

    // A model that follows a render entity: the contact point alone, drawn as a cross and a text.
    vxClipModel mesh(-1);
    // Written directly so that the model counts as one that follows a render entity, without a
    // render world that has an entity 4.
    vxClipModelTestAccess::SetRenderModelHandle(mesh, 4);
    vxContactInfo contact{};
    contact.point = vxVec3(1, 2, 3);
    contact.normal = vxVec3(0, 0, 1);
    contact.material = materials.FindMaterial("textures/water", false);
    EXPECT_TRUE(game.clip.GetModelContactFeature(contact, &mesh, winding));
    ASSERT_EQ(winding.GetNumPoints(), 1);
    game.worldCalls.clear();
    EXPECT_TRUE(game.clip.DrawModelContactFeature(contact, &mesh, 100));
    // Fatal on failure because the entries 0 and 3 are read next.
    ASSERT_EQ(game.worldCalls.size(), 4u);
    // Searching backwards from position 0 can match only at the very beginning, so this tests for
    // a prefix and leaves the rest of the text open.
    EXPECT_EQ(game.worldCalls[0].rfind("line 0 1 1 1 1 2 3", 0), 0u) << game.worldCalls[0];
    EXPECT_EQ(game.worldCalls[3].rfind("text textures/water at", 0), 0u) << game.worldCalls[3];
    EXPECT_NE(game.worldCalls[3].find("align 1 5000"), std::string::npos) << game.worldCalls[3];
}

// Every field of two answers, bit for bit.
void ExpectSameAnswer(const vxTraceResult& a, const vxTraceResult& b, const char* what) {
    // Copies the numbers into a vector so that they are compared by value and a failed check
    // prints both lists.
    const auto bits = [](const float* f, int n) { return std::vector<float>(f, f + n); };
    // Compares the bytes, so two fractions that differ in the last bit do not pass as equal.
    EXPECT_EQ(memcmp(&a.fraction, &b.fraction, sizeof(float)), 0) << what;
    EXPECT_EQ(memcmp(a.endpos.ToFloatPtr(), b.endpos.ToFloatPtr(), sizeof(vxVec3)), 0) << what;
    EXPECT_EQ(memcmp(a.endAxis.ToFloatPtr(), b.endAxis.ToFloatPtr(), sizeof(vxMat3)), 0) << what;
    EXPECT_EQ(bits(a.c.point.ToFloatPtr(), 3), bits(b.c.point.ToFloatPtr(), 3)) << what;
    EXPECT_EQ(bits(a.c.normal.ToFloatPtr(), 3), bits(b.c.normal.ToFloatPtr(), 3)) << what;
    EXPECT_EQ(memcmp(&a.c.dist, &b.c.dist, sizeof(float)), 0) << what;
    EXPECT_EQ(a.c.type, b.c.type) << what;
    EXPECT_EQ(a.c.contents, b.c.contents) << what;
    EXPECT_EQ(a.c.material, b.c.material) << what;
    EXPECT_EQ(a.c.modelFeature, b.c.modelFeature) << what;
    EXPECT_EQ(a.c.trmFeature, b.c.trmFeature) << what;
    EXPECT_EQ(a.c.entityNum, b.c.entityNum) << what;
    EXPECT_EQ(a.c.id, b.c.id) << what;
}

// A kept sweep answers as a new one after each change of the scene, and is reused only where
// nothing changed: the obstacle, the actor that sweeps, a new model, a removed one, contents,
// owner, a new frame, and a render model whose animation moves without any clip model changing.
TEST_F(ClipQueriesTest, AKeptSweepAnswersAsANewSweepAfterEveryChange) {
    vxTraceRenderWorld renderWorld;
    renderWorld.entity.bounds = vxBounds(vxVec3(-4, -4, 0), vxVec3(4, 4, 64));
    renderWorld.hit.fraction = 0.5f;
    renderWorld.hit.point = vxVec3(0, -140, 32);
    renderWorld.hit.normal = vxVec3(0, -1, 0);
    vxScopedGlobal<vxRenderWorld> installed(gameRenderWorld, &renderWorld);

    // The steps' lambdas capture nothing, or they could not become plain function pointers, so
    // whatever a step changes has to be reached through this struct.
    struct Scene {
        vxClip* clip;
        int* time;
        vxTraceRenderWorld* renderWorld;
        vxEntity* actor;
        vxEntity* crate;
        vxClipModel* actorBox;
        vxClipModel* obstacle;
        vxClipModel* newcomer;
        vxClipModel* mesh;
        vxVec3 start;
    };
    // The values follow the order of the fields. The mesh stays null until it has been made below.
    Scene scene{&game.clip, &game.time, &renderWorld, SpawnEntity(5, "actor"), SpawnEntity(6, "crate"), Box(8),
                Box(4),     Box(4),     nullptr,      vxVec3(0, -200, 32)};
    models.emplace_back(new vxClipModel(1));
    scene.mesh = models.back().get();
    // The actor's own box stands at the start of the sweep; passing the actor as pass entity keeps
    // it from blocking itself.
    scene.actorBox->Link(game.clip, scene.actor, 0, scene.start, mat3Identity);
    scene.obstacle->SetContents(CONTENTS_SOLID);
    // The near face is at y -164 and the front of the moving box starts at -192, so the first
    // sweep is stopped after about 28 of 80 units, near fraction 0.35.
    scene.obstacle->Link(game.clip, scene.crate, 2, vxVec3(0, -160, 32), mat3Identity);
    scene.newcomer->SetContents(CONTENTS_SOLID);
    const vxVec3 end(0, -120, 32);
    const int mask = CONTENTS_SOLID | CONTENTS_RENDERMODEL;

    // The steps build on each other, so their order matters: once the obstacle belongs to the
    // actor it is skipped, and the render model added next is what stops the sweep.
    const struct {
        const char* what;
        void (*change)(Scene& s);
        // Whether the answer differs from the step before, which keeps a step from passing without
        // having had an effect on the sweep.
        bool answerChanges;
        bool reused;
    } steps[] = {
        {"first sweep", [](Scene&) {}, true, false},
        {"nothing changed", [](Scene&) {}, false, true},
        {"a new frame", [](Scene& s) { *s.time += 16; }, false, true},
        {"the obstacle moved",
         [](Scene& s) { s.obstacle->Link(*s.clip, s.crate, 2, vxVec3(0, -140, 32), mat3Identity); }, true, false},
        {"the actor moved",
         [](Scene& s) {
             // The sweep starts from this field and not from the linked box, so both have to move
             // together.
             s.start = vxVec3(0, -190, 32);
             s.actorBox->Link(*s.clip, s.actor, 0, s.start, mat3Identity);
         },
         true, false},
        {"a new model in the way",
         [](Scene& s) { s.newcomer->Link(*s.clip, s.crate, 3, vxVec3(0, -170, 32), mat3Identity); }, true, false},
        {"that model removed", [](Scene& s) { s.newcomer->Unlink(); }, true, false},
        {"the obstacle turned to water", [](Scene& s) { s.obstacle->SetContents(CONTENTS_WATER); }, true, false},
        {"solid again", [](Scene& s) { s.obstacle->SetContents(CONTENTS_SOLID); }, true, false},
        {"the obstacle owned by the actor", [](Scene& s) { s.obstacle->SetOwner(s.actor); }, true, false},
        {"a render model in the way",
         [](Scene& s) { s.mesh->Link(*s.clip, s.crate, 4, vxVec3(0, -150, 0), mat3Identity); }, true, false},
        {"its animation moved, no clip model changed",
         [](Scene& s) {
             // The hit changes in the renderer alone, where no clip model takes part. A kept
             // answer that met a render model therefore cannot be reused on the strength of
             // unchanged clip models.
             s.renderWorld->hit.fraction = 0.25f;
             s.renderWorld->hit.point = vxVec3(0, -172, 32);
         },
         true, false},
    };
    vxClipTraceCache cache;
    // Zeroed, so the first answer, with a fraction near 0.35, counts as a change.
    vxTraceResult previous{};
    for (const auto& step : steps) {
        step.change(scene);
        // Render models are counted separately, so a sweep that was done again may show in either
        // counter; the sum catches both.
        const int sweeps = game.clip.numTranslations + game.clip.numRenderModelTraces;
        const vxTraceResult kept =
            game.clip.CachedTranslation(cache, scene.start, end, scene.actorBox, mat3Identity, mask, scene.actor);
        // Checked before the fresh sweep below, which raises the counters itself.
        EXPECT_EQ(game.clip.numTranslations + game.clip.numRenderModelTraces == sweeps, step.reused) << step.what;
        vxTraceResult fresh;
        game.clip.Translation(fresh, scene.start, end, scene.actorBox, mat3Identity, mask, scene.actor);
        ExpectSameAnswer(kept, fresh, step.what);
        const bool changed = kept.fraction != previous.fraction || kept.c.id != previous.c.id ||
                             memcmp(kept.endpos.ToFloatPtr(), previous.endpos.ToFloatPtr(), sizeof(vxVec3)) != 0;
        EXPECT_EQ(changed, step.answerChanges) << step.what;
        previous = kept;
    }
}

// A model linked again where it stands goes to the front of its sectors' lists, which decides
// between equal hits: a kept sweep against two such models is swept again and answers as a new
// one, while a sweep against at most one is reused through every link in place and only then.
TEST_F(ClipQueriesTest, AKeptSweepOfOneModelOutlastsLinksInPlace) {
    vxEntity* actor = SpawnEntity(5, "actor");
    vxEntity* left = SpawnEntity(6, "left");
    vxEntity* right = SpawnEntity(7, "right");
    vxEntity* far = SpawnEntity(8, "far");
    const vxVec3 start(0, -200, 32);
    const vxVec3 end(0, -120, 32);
    vxClipModel* actorBox = LinkedBox(actor, start, 8);
    // In one place, so in the same sectors: both are hit at the same fraction.
    vxClipModel* leftBox = LinkedBox(left, vxVec3(0, -160, 32), 4, 1);
    // Linked after the left box and so in front of it in the sectors' lists, which is why the
    // first answer below is entity 7.
    vxClipModel* rightBox = LinkedBox(right, vxVec3(0, -160, 32), 4, 2);
    // The sweep ends with the box's front at y -112, more than 200 units short of this model.
    vxClipModel* farBox = LinkedBox(far, vxVec3(0, 100, 32), 4, 3);
    for (vxClipModel* cm : {leftBox, rightBox, farBox}) {
        cm->SetContents(CONTENTS_SOLID);
    }
    // Links the model with its own entity, id, origin and axis: its place in the lists changes and
    // nothing else does.
    const auto inPlace = [this](vxClipModel* cm) {
        cm->Link(game.clip, cm->GetEntity(), cm->GetId(), cm->GetOrigin(), cm->GetAxis());
    };
    // Returns the kept answer after checking it against a fresh one, and sets reused according to
    // whether the cached call did a sweep.
    const auto sweep = [&](vxClipTraceCache& cache, bool& reused) {
        const int sweeps = game.clip.numTranslations;
        const vxTraceResult kept =
            game.clip.CachedTranslation(cache, start, end, actorBox, mat3Identity, CONTENTS_SOLID, actor);
        // Read before the fresh sweep, which would raise the counter and make each answer look
        // newly swept.
        reused = game.clip.numTranslations == sweeps;
        vxTraceResult fresh;
        game.clip.Translation(fresh, start, end, actorBox, mat3Identity, CONTENTS_SOLID, actor);
        ExpectSameAnswer(kept, fresh, "kept against new");
        return kept;
    };

    // Two equal hits: the one first in the lists wins, and a link in place turns that round.
    vxClipTraceCache both;
    bool reused = false;
    EXPECT_EQ(sweep(both, reused).c.entityNum, 7);
    EXPECT_FALSE(reused);
    EXPECT_EQ(sweep(both, reused).c.entityNum, 7);
    EXPECT_TRUE(reused);
    inPlace(leftBox);
    EXPECT_EQ(sweep(both, reused).c.entityNum, 6);
    EXPECT_FALSE(reused) << "two gathered models: the order may decide";

    // One model in the way: the order of the others cannot change its answer.
    rightBox->Unlink();
    // A new cache, so that nothing kept from the sweeps against two models can be reused for the
    // first sweep against one.
    vxClipTraceCache one;
    EXPECT_EQ(sweep(one, reused).c.entityNum, 6);
    EXPECT_FALSE(reused);
    const struct {
        const char* what;
        vxClipModel* model;
        // Selects the kind of link and also the expectation: a real move must raise the placement
        // count and force a new sweep.
        bool moved;
    } steps[] = {
        {"the far model linked in place", farBox, false},
        {"the hit model linked in place", leftBox, false},
        {"the actor linked in place", actorBox, false},
        {"the far model moved", farBox, true},
    };
    for (const auto& step : steps) {
        const uint64_t placements = vxClipModel::PlacementCount();
        if (step.moved) {
            // The far model goes from y 100 to 108, nowhere near the sweep, and the answer stays
            // entity 6. It is swept again all the same, because the placement count covers the
            // models together and does not say where one moved.
            step.model->Link(game.clip, step.model->GetEntity(), step.model->GetId(),
                             step.model->GetOrigin() + vxVec3(0, 8, 0), mat3Identity);
        } else {
            inPlace(step.model);
        }
        EXPECT_EQ(vxClipModel::PlacementCount() != placements, step.moved) << step.what;
        EXPECT_EQ(sweep(one, reused).c.entityNum, 6) << step.what;
        EXPECT_EQ(reused, !step.moved) << step.what;
    }
}

}  // namespace
