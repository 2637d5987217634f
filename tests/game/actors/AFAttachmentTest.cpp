// Attachments: what happens to them reaches their body tagged with the joint, a detached one
// keeps impacts to itself and swallows damage, the body's "bleed" is copied, and the record
// survives a save, restore and save unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "game/actors/AFAttachment.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// A body that notes every call an attachment forwards, with the id or location it got.
class vxRecordingBody : public vxEntity {
public:
    // The forwarded calls in order, as text, so a test can compare the whole sequence at once and
    // also catch an extra or missing one.
    Calls calls;

    // Keeps only the z of the direction, cut to an int. The scale goes through std::to_string,
    // which prints six decimals, so 2.0f is noted as "2.000000".
    void Damage(vxEntity*, vxEntity*, const vxVec3& dir, const char* damageDefName, float damageScale,
                int location) override {
        calls.push_back("damage " + std::string(damageDefName) + " " + std::to_string(damageScale) + " " +
                        std::to_string(location) + " z" + std::to_string(static_cast<int>(dir.z)));
    }
    void ApplyWoundEffect(const vxTraceResult& collision, const vxVec3&, const char* damageDefName,
                          vxEntity*) override {
        calls.push_back("wound " + std::string(damageDefName) + " " + std::to_string(collision.c.id));
    }
    void GetImpactInfo(vxEntity*, int id, const vxVec3&, vxImpactInfo*) override {
        calls.push_back("impact " + std::to_string(id));
    }
    void ApplyImpulse(vxEntity*, int id, const vxVec3&, const vxVec3&) override {
        calls.push_back("impulse " + std::to_string(id));
    }
    void AddForce(vxEntity*, int id, const vxVec3&, const vxVec3&) override {
        calls.push_back("force " + std::to_string(id));
    }
};

vxClass* NewRecordingBody() { return new vxRecordingBody; }
// The table holds a single null entry, so the test class brings no event handlers of its own.
const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

class AFAttachmentTest : public MapEntityTest {
protected:
    // Registers the recording class under its own name with the function that makes it, so that
    // SpawnBody can create one through the game like any other entity.
    AFAttachmentTest() : bodyClass("vxRecordingBody", noEvents, NewRecordingBody) {}

    // The cast holds because the type passed here is the one bound to NewRecordingBody. The keys
    // are taken by value, so the spawn gets the address of a private copy and the caller's
    // dictionary stays as it was.
    vxRecordingBody* SpawnBody(vxDict keys = vxDict()) {
        return static_cast<vxRecordingBody*>(game.CreateEntityInstance(bodyClass.Type(), &keys));
    }

    vxScopedEntityClass bodyClass;
};

// Joint 5 reaches the body in two forms. Damage passes the plain joint number as the location,
// while the other four calls pass it as a negative id, -1 - 5 = -6, which cannot be mistaken for
// the number of a physics body.
TEST_F(AFAttachmentTest, AttachedHitsReachTheBodyTaggedWithTheJoint) {
    vxRecordingBody* body = SpawnBody();
    vxAFAttachment* head = Spawn<vxAFAttachment>(vxDict());
    ASSERT_NE(head, nullptr);
    head->SetBody(body, "", 5);
    EXPECT_EQ(head->BodyEntity(), body);
    EXPECT_EQ(head->GetAttachJoint(), 5);
    EXPECT_TRUE(head->entityFlags.takedamage);

    const vxVec3 point(1, 2, 3);
    vxImpactInfo info;
    vxTraceResult trace{};
    // An id that differs from -6, so the expected "wound damage_bullet -6" proves that the
    // attachment rewrites the trace's id before handing it on. The location 17 and the force's id
    // 2 below serve the same end.
    trace.c.id = 3;
    head->Damage(nullptr, nullptr, vxVec3(0, 0, 1), "damage_bullet", 2.0f, 17);
    head->ApplyWoundEffect(trace, vxVec3(0, 0, 0), "damage_bullet", nullptr);
    head->GetImpactInfo(nullptr, 0, point, &info);
    head->ApplyImpulse(nullptr, 0, point, vxVec3(0, 0, 10));
    head->AddForce(nullptr, 2, point, vxVec3(0, 0, 10));
    EXPECT_EQ(body->calls, (Calls{"damage damage_bullet 2.000000 5 z1", "wound damage_bullet -6", "impact -6",
                                  "impulse -6", "force -6"}));
}

TEST_F(AFAttachmentTest, DetachedItSwallowsDamageAndKeepsImpactsToItself) {
    vxRecordingBody* body = SpawnBody();
    vxAFAttachment* head = Spawn<vxAFAttachment>(vxDict());
    ASSERT_NE(head, nullptr);
    // Attached first and then cleared, so the body is a real one that could still be reached if a
    // pointer to it were left behind. An empty call list then means that the link is gone.
    head->SetBody(body, "", 5);
    head->ClearBody();
    EXPECT_EQ(head->BodyEntity(), nullptr);
    // -1 is the value for no joint; 0 would not do, since it is a valid joint number.
    EXPECT_EQ(head->GetAttachJoint(), -1);
    EXPECT_TRUE(head->IsHidden());

    vxImpactInfo info;
    vxTraceResult trace{};
    // A known health, so that damage taken by the detached head itself would show as a smaller
    // number.
    head->health = 100;
    head->Damage(nullptr, nullptr, vxVec3(0, 0, 1), "damage_bullet", 1.0f, 0);
    head->ApplyWoundEffect(trace, vxVec3(0, 0, 0), "damage_bullet", nullptr);
    head->GetImpactInfo(nullptr, 0, vxVec3(0, 0, 0), &info);
    head->ApplyImpulse(nullptr, 0, vxVec3(0, 0, 0), vxVec3(0, 0, 10));
    head->AddForce(nullptr, 0, vxVec3(0, 0, 0), vxVec3(0, 0, 10));
    EXPECT_TRUE(body->calls.empty());
    EXPECT_EQ(head->health, 100) << "the damage is not taken by the attachment either";
}

// The value is read as a yes or no and written back as an integer: "7" on the body becomes "1" on
// the head, and a body without the key gives "0". The key is therefore set on the head in each
// case, which the default "absent" below would reveal if it were not.
TEST_F(AFAttachmentTest, TheHeadCopiesTheBodysBleedAsAnInteger) {
    const struct {
        const char* bodyBleed;
        const char* headBleed;
    } cases[] = {{nullptr, "0"}, {"1", "1"}, {"0", "0"}, {"7", "1"}};
    // Each case spawns a fresh body and head, so no "bleed" value carries over from the case
    // before.
    for (const auto& c : cases) {
        vxDict keys;
        if (c.bodyBleed) {
            keys.Set("bleed", c.bodyBleed);
        }
        vxRecordingBody* body = SpawnBody(keys);
        vxAFAttachment* head = Spawn<vxAFAttachment>(vxDict());
        ASSERT_NE(head, nullptr);
        head->SetBody(body, "", 0);
        EXPECT_STREQ(head->spawnArgs.GetString("bleed", "absent"), c.headBleed) << (c.bodyBleed ? c.bodyBleed : "-");
    }
}

// Linking gives the clip model its entity and number; tests without a clip world see that.
TEST_F(AFAttachmentTest, TheHitModelIsLinkedOnlyWhileShownAndIsOwnedByTheBody) {
    // The clip model is followed through its life: made by SetHitModel, left unlinked while the
    // head is hidden, linked by Show, and kept when SetHitModel runs a second time.
    vxRecordingBody* body = SpawnBody();
    vxAFAttachment* head = Spawn<vxAFAttachment>(vxDict());
    ASSERT_NE(head, nullptr);
    head->SetBody(body, "", 1);
    head->SetHitModel();
    vxClipModel* hit = head->GetHitModel();
    ASSERT_NE(hit, nullptr);
    // The owner is the body, although the entity set by linking is the head. The two are separate
    // fields and must not be swapped.
    EXPECT_EQ(hit->GetOwner(), body);
    EXPECT_EQ(hit->GetContents(), 0x800);
    head->Hide();
    head->LinkHitModel();
    EXPECT_EQ(hit->GetEntity(), nullptr) << "never while hidden";
    // A wrong id is planted here so that the 0 expected after Show can come only from the linking.
    hit->SetId(7);
    head->Show();
    EXPECT_EQ(hit->GetEntity(), head);
    EXPECT_EQ(hit->GetId(), 0);
    head->SetHitModel();
    EXPECT_EQ(head->GetHitModel(), hit) << "rebound, not made again";
}

// The record with the table its body is in, as bytes.
std::vector<char> RecordWithBody(const vxAFAttachment& head) {
    // The buffer is larger than the record needs and is cut to the bytes written at the end, so
    // two records compare equal only if their lengths match too.
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        // The body must be in the table before the table is written, because the record refers to
        // it as an object. A detached head adds nothing.
        if (head.BodyEntity()) {
            savefile.AddObject(head.BodyEntity());
        }
        savefile.WriteObjectTable();
        // The qualified name skips virtual dispatch, so this writes what vxAFAttachment::Save
        // itself writes, whatever class the object is. The restore below is called in the same way
        // to match it.
        head.vxAFAttachment::Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

TEST_F(AFAttachmentTest, SaveRestoreSaveGivesTheSameBytes) {
    // The body is the shared test entity and not the recording one, and the type check after the
    // restore expects exactly that class back.
    vxEntity* body = SpawnTest(vxDict());
    vxAFAttachment* head = Spawn<vxAFAttachment>(vxDict());
    vxAFAttachment* again = Spawn<vxAFAttachment>(vxDict());
    ASSERT_NE(again, nullptr);
    head->SetBody(body, "", 5);
    const std::vector<char> first = RecordWithBody(*head);

    vxFile_Memory in("save", first.data(), static_cast<int>(first.size()));
    vxRestoreGame restore(&in);
    // The objects of the table have to exist before the record is read, since the record's body is
    // resolved to one of them.
    restore.CreateObjects();
    again->vxAFAttachment::Restore(&restore);
    ASSERT_NE(again->BodyEntity(), nullptr);
    EXPECT_EQ(again->BodyEntity()->GetType(), &vxSpawnTestEntity::Type);
    EXPECT_EQ(again->GetAttachJoint(), 5);
    EXPECT_NE(again->GetHitModel(), nullptr) << "the hit model is rebuilt";
    EXPECT_EQ(again->GetHitModel()->GetOwner(), again->BodyEntity());
    // The second record is made from a different body object, the one the table created, yet the
    // bytes must agree: a record may hold no addresses.
    EXPECT_EQ(RecordWithBody(*again), first);
    // The restored body belongs to the table, so the head lets go of it before DeleteObjects
    // destroys it. Otherwise the head would keep a pointer to a deleted entity.
    again->ClearBody();
    restore.DeleteObjects();
}

TEST_F(AFAttachmentTest, RestoreRefusesJointsBelowNoneAndJointsWithoutABody) {
    vxAFAttachment* head = Spawn<vxAFAttachment>(vxDict());
    ASSERT_NE(head, nullptr);
    // -2 lies below the -1 that stands for no joint, and 3 would be a fine joint if the record had
    // a body, but the body written below is null.
    for (int joint : {-2, 3}) {
        std::vector<char> buffer(64);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            // The record is written by hand in the order the restore reads it: an empty table, the
            // body, an integer, then the joint. A change to the record's layout must be made here
            // as well, or the throw could come from misread data instead of the joint.
            savefile.WriteObjectTable();
            savefile.WriteObject(nullptr);
            savefile.WriteInt(0);
            savefile.WriteJoint(joint);
        }
        buffer.resize(out.Tell());
        EXPECT_ANY_THROW(RestoreRecord(*head, buffer)) << joint;
    }
}

}  // namespace
