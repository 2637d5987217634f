// Model definitions: the grammar with channels, offsets, anims and inheritance, every broken
// definition with its exact warning and the default it leaves, anim lookup by name, frame
// command parsing with each kind's check, the frame lookup and the firing order of a range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/anim/Anim.h"
#include "game/items/EntityFx.h"
#include "tests/game/anim/FigureTestSupport.h"

namespace {

// Five tests build on this body, so a change here moves their numbers. The joints are origin 0,
// hips 1, spine 2, chest 3, head 4 and eyelid 5, and the anims count from 1: idle1, idle2, walk,
// turn, pose. In a channel list '*' takes a joint with everything below it and '-' takes out
// again, so "*spine -*head" gathers 2, 3, 4, 5, then drops 4 and 5 and leaves 2, 3. "Torso" is
// capitalised on purpose of coverage: the lower case channel name is matched all the same.
const char* const FIGURE_BODY =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    offset ( 1 2 3 )\n"
    "    channel Torso ( *spine -*head )\n"
    "    channel head ( head )\n"
    "    channel legs ( hips )\n"
    "    channel eyelids ( eyelid )\n"
    "    anim idle1 anims/idle1.md5anim\n"
    "    anim idle2 anims/idle2.md5anim\n"
    "    anim walk anims/walk24.md5anim\n"
    "    anim turn anims/turn.md5anim { anim_turn }\n"
    "    anim pose anims/pose.md5anim\n"
    "}\n";

// GetChannelJoints hands back a bare array with no length, so NumJointsOnChannel has to bound the
// loop. The copy keeps the list's order, which lets the tests compare order as well as membership.
std::vector<int> ChannelOf(const vxDeclModelDef* def, int channel) {
    std::vector<int> joints;
    for (int i = 0; i < def->NumJointsOnChannel(channel); i++) {
        joints.push_back(def->GetChannelJoints(channel)[i]);
    }
    return joints;
}

// Adds nothing to FigureTest; the derived name only groups these tests in a suite of their own,
// with the helpers of the support header at hand.
class ModelDefTest : public FigureTest {};

// An anim whose converted file stays cut is left out with a warning, its frame commands skipped
// unread; the rest of the definition stands, and the name is known as lacking.
TEST_F(ModelDefTest, AnAnimWhoseConvertedFileStaysCutIsLeftOut) {
    // The cut has to be in place before Define, because the parse is what loads the anims.
    models.cutAnims = {"anims/cut.md5anim"};
    const vxDeclModelDef* def =
        Define("cut",
               "{ mesh models/figure.md5mesh anim idle1 anims/idle1.md5anim "
               "anim wave2 anims/cut.md5anim { frame 1 bogus } anim walk anims/walk24.md5anim }");
    // A cut anim does not default the definition, unlike a missing anim file, which
    // BrokenDefinitionsWarnOnceAndBecomeTheEmptyDefault expects to end in DEFAULTED.
    EXPECT_EQ(def->GetState(), PARSED);
    const std::vector<std::string> warnings = TakeWarnings();
    // Exactly one warning also shows that the block of 'wave2' was skipped: had "frame 1 bogus"
    // been parsed, it would have raised "Unknown command 'bogus'" and defaulted the definition.
    // The assert stops the test here because the next check indexes the list.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Converted anim 'anims/cut.md5anim' does not load: anim 'wave2' left out"),
              std::string::npos)
        << warnings[0];
    // The count includes the unused slot 0, so 3 means two anims: idle1 as 1 and walk as 2. The
    // anim left out takes no number, and walk moves up into its place.
    EXPECT_EQ(def->NumAnims(), 3);
    EXPECT_STREQ(def->GetAnim(2)->FullName(), "walk");
    EXPECT_FALSE(def->ContainsAnim("wave"));
    // A lacking anim is known by its full name and by the name without digits, 'wave2' and 'wave'.
    // Anims that did load are not lacking under either kind of name.
    EXPECT_TRUE(def->LacksAnim("wave2"));
    EXPECT_TRUE(def->LacksAnim("wave"));
    EXPECT_FALSE(def->LacksAnim("walk"));
    EXPECT_FALSE(def->LacksAnim("idle"));
    models.cutAnims.clear();
}

// Reads back everything FIGURE_BODY declares, starting from a parse that must raise no warning at
// all.
TEST_F(ModelDefTest, FigureDefinitionHoldsJointsChannelsOffsetAndNumberedAnims) {
    const vxDeclModelDef* def = Define("figure", FIGURE_BODY);
    EXPECT_EQ(def->GetState(), PARSED);
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{});
    EXPECT_EQ(def->RenderModel(), figure);
    EXPECT_EQ(def->NumJoints(), 6);
    EXPECT_EQ(def->ModelOffset(), vxVec3(1, 2, 3));
    // No channel line declares this list: channel 0 holds every joint of the mesh, whichever other
    // channel also owns it.
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_ALL), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_TORSO), (std::vector<int>{2, 3}));
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_HEAD), (std::vector<int>{4}));
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_LEGS), (std::vector<int>{1}));
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_EYELIDS), (std::vector<int>{5}));
    // Ownership is kept twice, as the list of a channel and as the channel number on the joint
    // itself; both must agree after a plain parse.
    EXPECT_EQ(def->GetJoint(4)->channel, ANIMCHANNEL_HEAD);
    EXPECT_EQ(def->JointParents()[5], 4);
    // Five anims plus the empty slot 0, so valid anim numbers run from 1 to NumAnims() - 1, here 1
    // to 5.
    EXPECT_EQ(def->NumAnims(), 6);
    // Name() is the full name without its trailing digits, so idle1 and idle2 share the name
    // "idle" and become variants of one anim.
    EXPECT_STREQ(def->GetAnim(1)->Name(), "idle");
    EXPECT_STREQ(def->GetAnim(2)->FullName(), "idle2");
    EXPECT_TRUE(def->GetAnim(4)->Flags().anim_turn);
    EXPECT_FALSE(def->GetAnim(3)->Flags().anim_turn);
    // Both ends of the range give null instead of an error: 0 is the number that means no anim,
    // and 6 is one past the last.
    EXPECT_EQ(def->GetAnim(0), nullptr);
    EXPECT_EQ(def->GetAnim(6), nullptr);
    EXPECT_TRUE(def->ContainsAnim("idle"));
    // ContainsAnim compares the name without digits, so the full name "idle1" does not match here;
    // AnimNumByFullName is the lookup for full names.
    EXPECT_FALSE(def->ContainsAnim("idle1"));
    EXPECT_EQ(def->AnimNumByFullName("walk"), 3);
    // One definition uses the md5 anim once, so it holds a single reference on the cached data.
    EXPECT_EQ(animCache.GetAnim("anims/idle1.md5anim")->NumRefs(), 1);
}

TEST_F(ModelDefTest, AnimByNameTakesFullNamesEndingInDigitsAndDrawsAmongShortNames) {
    const vxDeclModelDef* def = Define("figure", FIGURE_BODY);
    // A name that ends in a digit is taken as a full name and gives that one anim. When no anim
    // has it the result is 0, with no fallback to the variants of "idle".
    EXPECT_EQ(def->AnimNumByName("idle2"), 2);
    EXPECT_EQ(def->AnimNumByName("idle3"), 0);
    EXPECT_EQ(def->AnimNumByName("run"), 0);
    // The draws follow the game's generator: seed 0 gives these low bits.
    vxRandom reference(0);
    // Each lookup of "idle" must use the generator in step with the reference: an even value gives
    // 1, which is idle1, and an odd value gives 2, which is idle2. An uneven number of extra
    // draws, or another way of mapping the value to a variant, breaks the match.
    for (int i = 0; i < 20; i++) {
        const int expected = reference.RandomInt() % 2 + 1;
        EXPECT_EQ(def->AnimNumByName("idle"), expected);
    }
}

TEST_F(ModelDefTest, ChannelEntriesWarnForJointsTakenAndKeepTheFirstOwner) {
    const vxDeclModelDef* def = Define("figure",
                                       "{ mesh models/figure.md5mesh\n"
                                       "channel torso ( *spine -head )\n"
                                       "channel head ( head )\n"
                                       "channel eyelids ( head nosuch )\n"
                                       "channel torso ( chest hips ) }");
    // Taken and unknown joints cost only a warning and the joint concerned; the definition still
    // counts as parsed.
    EXPECT_EQ(def->GetState(), PARSED);
    EXPECT_EQ(TakeWarnings(),
              (std::vector<std::string>{"file def/figure.def, line 4: Joint 'head' assigned to multiple channels",
                                        "file def/figure.def, line 5: Joint 'chest' assigned to multiple channels",
                                        "Unknown joint 'nosuch' in 'head nosuch ' for model 'figure'"}));
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_HEAD), (std::vector<int>{4}));
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_EYELIDS), (std::vector<int>{}));
    // The second torso entry replaces the list with the joints it could take.
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_TORSO), (std::vector<int>{1}));
}

// Joints taken out and in again keep the order in which they were last taken in.
TEST_F(ModelDefTest, JointNamesResolveInTheOrderTheyWereLastTakenIn) {
    const vxDeclModelDef* def = Define("figure", FIGURE_BODY);
    // Names are applied from left to right. "*hips -spine spine" gathers 1, 2, 3, 4, 5, drops 2
    // and appends it again, giving 1, 3, 4, 5, 2. A joint already in the list is not added twice
    // and keeps its place, so "chest chest -head *chest" gives 3, 4, 5. Taking out an absent joint
    // does nothing, an unknown name is passed over, and an empty string gives an empty list.
    const struct {
        const char* names;
        std::vector<int> joints;
    } cases[] = {
        {"*spine -*head", {2, 3}},
        {"*hips -spine spine", {1, 3, 4, 5, 2}},
        {"head -*origin eyelid hips", {5, 1}},
        {"chest chest -head *chest", {3, 4, 5}},
        {"-hips eyelid -eyelid spine nosuch eyelid", {2, 5}},
        {"*origin -*hips *chest -eyelid origin", {0, 3, 4}},
        {"", {}},
    };
    for (const auto& c : cases) {
        vxList<int> list;
        list.Append(9);  // replaced, not added to
        def->ResolveJointNames(c.names, list);
        std::vector<int> joints;
        for (int i = 0; i < list.Num(); i++) {
            joints.push_back(list[i]);
        }
        EXPECT_EQ(joints, c.joints) << c.names;
    }
    // This test compares joints only; the texts are taken to leave the log empty, not to be
    // checked.
    TakeWarnings();
}

TEST_F(ModelDefTest, BrokenDefinitionsWarnOnceAndBecomeTheEmptyDefault) {
    // The three models reach three different mesh failures: this one exists but is marked
    // defaulted, the empty one has no joints, and models/missing.md5mesh is left unregistered.
    vxFigureModel* broken = MakeFigure("models/broken.md5mesh");
    broken->defaulted = true;
    models.models["models/broken.md5mesh"] = broken;
    models.models["models/empty.md5mesh"] = new vxFigureModel("models/empty.md5mesh", {}, {});
    // This anim loads but has another number of joints than the figure, so its row gets past the
    // loading step and fails at the joint comparison.
    files.files["anims/walk.md5anim"] = AnimFixture("walk.md5anim");
    // An empty dictionary is enough, since the row with melee_punch only has to get past the
    // lookup of the def and then fail on the missing number at the end of its line.
    game.defs["melee_punch"] = vxDict();
    decls.AddDecl(DECL_FX, "fx/spark");
    const std::string mesh = "{ mesh models/figure.md5mesh ";
    // Leaves the command block of idle1 open, so a row adds the text under test and then closes
    // both blocks, unless the missing end is itself the case.
    const std::string idle = mesh + "anim idle1 anims/idle1.md5anim { ";
    struct Case {
        std::string body;
        const char* warning;
    };
    // The messages are compared whole, down to the newline at the end of the one for 'torso'.
    // idle1 has 3 frames, so frames 1 to 3 are valid while 0 and 4 are not. The row with
    // figure.MD5MESH differs from the working path only in the case of its extension and gets
    // another message than a missing model. 'a12' comes down to the same single letter as 'a' once
    // its digits are gone. An event that takes arguments is refused because the frame line gives
    // it none.
    const Case cases[] = {
        {"{ inherit", "Unexpected end of file"},
        {"{ skin", "Unexpected end of file"},
        {"{ skin skins/nosuch }", "Skin 'skins/nosuch' not found"},
        {"{ mesh", "Unexpected end of file"},
        {"{ mesh models/figure.MD5MESH }", "Invalid model for MD5 mesh"},
        {"{ mesh models/missing.md5mesh }", "Model 'models/missing.md5mesh' not found"},
        {"{ mesh models/broken.md5mesh }", "Model 'models/broken.md5mesh' defaulted"},
        {"{ mesh models/empty.md5mesh }", "Model 'models/empty.md5mesh' has no joints"},
        {"{ anim idle1 anims/idle1.md5anim }", "Must specify mesh before defining anims"},
        {"{ channel torso ( spine ) }", "Must specify mesh before defining channels"},
        {mesh + "channel", "Unexpected end of file"},
        {mesh + "channel torso spine ) }", "Expected { after 'torso'\n"},
        {mesh + "channel all ( spine ) }", "Unknown channel 'all'"},
        {mesh + "channel torso ( spine", "Unexpected end of file"},
        {"{ offset ( 1 2 ) }", "Expected vector following 'offset'"},
        {"{ remove", "Unexpected end of file"},
        {mesh + "remove idle }", "Couldn't find anim 'idle' to remove"},
        {idle + "} remove idle }", "Anim 'idle' was not inherited.  Anim should be removed from the model def."},
        {"{ bogus }", "unknown token 'bogus'"},
        {mesh + "anim", "Unexpected end of file"},
        {mesh + "anim idle1", "Unexpected end of file"},
        {mesh + "anim a anims/idle1.md5anim }", "Invalid animation name 'a'"},
        {mesh + "anim a12 anims/idle1.md5anim }", "Invalid animation name 'a12'"},
        {mesh + "anim idle1 anims/idle1.md5anim anim idle1 anims/idle2.md5anim }", "Duplicate anim 'idle1'"},
        {mesh + "anim idle1 anims/idle1.md5anim, anims/idle2.md5anim, anims/idle1.md5anim, anims/idle2.md5anim }",
         "Exceeded max synced anims (3)"},
        {mesh + "anim walk anims/walk24.md5anim, anims/idle1.md5anim }",
         "Anim 'anims/idle1.md5anim' does not match length of anim 'anims/walk24.md5anim'"},
        {mesh + "anim idle1 anims/nosuch.md5anim }", "Couldn't load anim 'anims/nosuch.md5anim'"},
        {mesh + "anim walk anims/walk.md5anim }",
         "Model 'models/figure.md5mesh' has different # of joints than anim 'anims/walk.md5anim'"},
        {idle + "bogus } }", "Unknown command 'bogus'"},
        {idle + "frame 1 footstep", "Unexpected end of file"},
        {idle + "frame 0 footstep } }", "Frame 0 out of range"},
        {idle + "frame 4 footstep } }", "Frame 4 out of range"},
        {idle + "frame - 1 footstep } }", "Invalid frame # after 'frame'"},
        {idle + "frame\n1 footstep } }", "Missing frame # after 'frame'"},
        {idle + "frame 1\n} }", "Unexpected end of line"},
        {idle + "frame 1 bogus } }", "Unknown command 'bogus'"},
        {idle + "frame 1 call nosuch } }", "Function 'nosuch' not found"},
        {idle + "frame 1 event nosuch } }", "Event 'nosuch' not found"},
        {idle + "frame 1 event attackMelee } }", "Event 'attackMelee' has arguments"},
        {idle + "frame 1 skin skins/nosuch } }", "Skin 'skins/nosuch' not found"},
        {idle + "frame 1 melee nosuch } }", "Unknown entityDef 'nosuch'"},
        {idle + "frame 1 direct_damage nosuch } }", "Unknown entityDef 'nosuch'"},
        {idle + "frame 1 attack_begin nosuch } }", "Unknown entityDef 'nosuch'"},
        {idle + "frame 1 muzzle_flash nosuch } }", "Joint 'nosuch' not found"},
        {idle + "frame 1 create_missile nosuch } }", "Joint 'nosuch' not found"},
        {idle + "frame 1 launch_missile nosuch } }", "Joint 'nosuch' not found"},
        {idle + "frame 1 fire_missile_at_target nosuch player } }", "Joint 'nosuch' not found"},
        {idle + "frame 1 fire_missile_at_target head\n} }", "Unexpected end of line"},
        {idle + "frame 1 fx fx/nosuch } }", "fx 'fx/nosuch' not found"},
        {idle + "frame 1 startKick nosuch 1 } }", "Unknown melee def"},
        {idle + "frame 1 startKick melee_punch\n} }", "Unexpected end of line"},
        {idle + "frame 1 sound\n} }", "Unexpected end of line"},
        {idle + "frame 1 melee\n} }", "Unexpected end of line"},
        {idle + "frame 1 enableLegIK\n} }", "Unexpected end of line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Every row defines "broken" anew, so the declaration of the row before has to go first,
        // and its warnings with it.
        decls.Clear();
        TakeWarnings();
        const vxDeclModelDef* def = Define("broken", c.body);
        // The lexer's warnings; the anim cache's own report of a missing file goes to the game.
        std::vector<std::string> warnings = testCommon.warnings;
        // Must be an assert, since back() on an empty vector is undefined.
        ASSERT_FALSE(warnings.empty());
        // Only the last warning is compared, so a row may raise others before it.
        const std::string& last = warnings.back();
        const size_t colon = last.find(": ");
        ASSERT_NE(colon, std::string::npos) << last;
        // The first 22 characters reach just into the word "line", which pins the file but leaves
        // the line number open, as some rows span several lines.
        EXPECT_EQ(last.substr(0, 22), "file def/figure.def, l");
        EXPECT_EQ(last.substr(colon + 2), c.warning);
        // Whatever was parsed before the error is thrown away: even rows with a valid mesh and
        // anim end with no model, no joints and only the empty slot 0.
        EXPECT_EQ(def->GetState(), DEFAULTED);
        EXPECT_EQ(def->RenderModel(), nullptr);
        EXPECT_EQ(def->NumJoints(), 0);
        EXPECT_EQ(def->NumAnims(), 1);
    }
}

TEST_F(ModelDefTest, InheritCopiesRemoveDropsAndRedeclaringKeepsTheNumber) {
    Define("base", FIGURE_BODY);
    // The child starts with the five anims of base. Removing idle2 closes the gap, so walk moves
    // from 3 to 2; declaring walk again replaces it there, and extra is appended as 5. That leaves
    // five anims, and NumAnims() is 6 with slot 0.
    const vxDeclModelDef* def = Define("child",
                                       "{ inherit base\n"
                                       "  remove idle2\n"
                                       "  anim walk anims/idle1.md5anim { frame 1 footstep }\n"
                                       "  anim extra anims/pose.md5anim }");
    EXPECT_EQ(def->GetState(), PARSED);
    EXPECT_EQ(def->NumAnims(), 6);
    EXPECT_STREQ(def->GetAnim(2)->FullName(), "walk");
    // The 3 frames are those of idle1.md5anim, which shows that the new walk replaced the
    // inherited one of 24 frames.
    EXPECT_EQ(def->GetAnim(2)->FrameCount(), 3);
    EXPECT_TRUE(def->GetAnim(2)->HasFrameCommands());
    EXPECT_STREQ(def->GetAnim(5)->FullName(), "extra");
    // An anim declared in the child belongs to the child.
    EXPECT_EQ(def->GetAnim(5)->OwnerDef(), def);
    EXPECT_EQ(ChannelOf(def, ANIMCHANNEL_TORSO), (std::vector<int>{2, 3}));
    EXPECT_EQ(def->ModelOffset(), vxVec3(1, 2, 3));
    // Each definition holds its own reference on a shared md5 anim.
    EXPECT_EQ(animCache.GetAnim("anims/idle1.md5anim")->NumRefs(), 3);

    // "mesh" after "inherit" rebuilds joints and channel 0 and frees every joint's channel.
    const vxDeclModelDef* remeshed = Define("remeshed", "{ inherit base mesh models/figure.md5mesh }");
    // In base joint 4 belongs to the head channel. The new mesh resets that mark on the joint,
    // while the inherited joint lists stay, as the torso list below shows.
    EXPECT_EQ(remeshed->GetJoint(4)->channel, ANIMCHANNEL_ALL);
    EXPECT_EQ(ChannelOf(remeshed, ANIMCHANNEL_TORSO), (std::vector<int>{2, 3}));

    // An unknown parent is reported without file and line, and no second warning follows, so the
    // mesh after it is still read.
    Define("unknown", "{ inherit nosuch mesh models/figure.md5mesh }");
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{"Unknown model definition 'nosuch'"});
}

// Joint handles run from 0 to 5 and channels from 0 to 4, so each call is one step outside its
// range, above or below. The error text names the accessor that was called.
TEST_F(ModelDefTest, AccessorsRaiseErrorsForHandlesAndChannelsOutOfRange) {
    const vxDeclModelDef* def = Define("figure", FIGURE_BODY);
    EXPECT_EQ(ErrorOf([&] { def->GetJoint(6); }), "vxDeclModelDef::GetJoint : joint handle out of range");
    EXPECT_EQ(ErrorOf([&] { def->GetJointName(-1); }), "vxDeclModelDef::GetJointName : joint handle out of range");
    EXPECT_EQ(ErrorOf([&] { def->GetChannelJoints(5); }), "vxDeclModelDef::GetChannelJoints : channel out of range");
    EXPECT_EQ(ErrorOf([&] { def->NumJointsOnChannel(-1); }),
              "vxDeclModelDef::NumJointsOnChannel : channel out of range");
    EXPECT_STREQ(def->GetJointName(3), "chest");
    // Joint lookup by name ignores case.
    EXPECT_EQ(def->JointInfoByName("HEAD")->num, 4);
    // A body with no mesh is accepted: slot 0 is still there, asking for anim 1 gives null, and
    // the model name is an empty string, not a null pointer.
    const vxDeclModelDef* empty = Define("empty", "{ }");
    EXPECT_EQ(empty->NumAnims(), 1);
    EXPECT_EQ(empty->GetAnim(1), nullptr);
    EXPECT_STREQ(empty->ModelName(), "");
}

// Commands are stored sorted by frame, and in declared order within a frame. The five here become
// melee, attack_end, footstep, leftfoot, footstep. Frames count from 1 in the text and from 0 in
// the lookup, so "frame 5" is entry 4.
TEST_F(ModelDefTest, FrameCommandsKeepTheirFramesInOrderWhateverOrderTheyAreDeclared) {
    game.defs["melee_punch"] = vxDict();
    const vxDeclModelDef* def = Define("figure",
                                       "{ mesh models/figure.md5mesh\n"
                                       "anim walk anims/walk24.md5anim {\n"
                                       "  frame 5 footstep\n"
                                       "  frame 5 leftfoot\n"
                                       "  frame 2 attack_end\n"
                                       "  frame 24 footstep\n"
                                       "  frame 1 melee melee_punch\n"
                                       "} }");
    ASSERT_EQ(def->GetState(), PARSED);
    const vxModelAnim* anim = def->GetAnim(1);
    const vxList<vxFrameLookup>& lookup = anim->FrameLookup();
    ASSERT_EQ(lookup.Num(), 24);
    // Each entry must start where the one before ended, including entries with no command. Frame 1
    // is 0+1, frame 2 is 1+1, frames 3 and 4 are 2+0, frame 5 is 2+2, frames 6 to 23 are 4+0 and
    // frame 24 is 4+1, which adds up to 5.
    int next = 0;
    for (int f = 0; f < lookup.Num(); f++) {
        EXPECT_EQ(lookup[f].firstCommand, next) << f;
        next += lookup[f].num;
    }
    EXPECT_EQ(next, 5);
    EXPECT_EQ(lookup[4].num, 2);
    EXPECT_EQ(anim->FrameCommands()[lookup[4].firstCommand].type, FC_FOOTSTEP);
    EXPECT_EQ(anim->FrameCommands()[lookup[4].firstCommand + 1].type, FC_LEFTFOOT);
    const vxFrameCommand* command = nullptr;
    // Footstep stands on frames 5 and 24; the first one is reported, counted from 0, together with
    // a pointer into the anim's own command list.
    EXPECT_EQ(anim->FrameOfCommand(FC_FOOTSTEP, &command), 4);
    EXPECT_EQ(command, &anim->FrameCommands()[lookup[4].firstCommand]);
    // The pointer still holds the footstep from the call above, so the null proves that a failed
    // search clears it.
    EXPECT_EQ(anim->FrameOfCommand(FC_JUMP, &command), -1);
    EXPECT_EQ(command, nullptr);

    vxAnimTestEntity ent;
    struct Range {
        int from;
        int to;
        std::vector<std::string> events;
    };
    // A range leaves out its start and includes its end, both counted from 0, so -1 is needed to
    // fire the first frame. From 0 to 4 covers entries 1 to 4, and equal ends fire nothing. An end
    // below the start wraps around: 22 to 1 visits 23, 0 and 1, which fires footstep, melee and
    // attack_end in that order.
    const Range ranges[] = {
        {-1, 0, {"attackMelee melee_punch"}},
        {0, 4, {"attackEnd", "footstep", "leftFoot"}},
        {4, 4, {}},
        {22, 1, {"footstep", "attackMelee melee_punch", "attackEnd"}},
        {23, 0, {"attackMelee melee_punch"}},
        {5, 22, {}},
    };
    for (const Range& r : ranges) {
        // One entity serves every range, so its record has to be emptied or the events would add
        // up.
        ent.events.clear();
        vxFrameCommand::Execute(*anim, &ent, r.from, r.to);
        EXPECT_EQ(ent.events, r.events) << r.from << " to " << r.to;
    }
}

// Lives outside the test because RecordFx is a free function and has no fixture to write to; the
// test clears it before use.
std::vector<std::string> fxStarts;

// Takes the place of the real effect start and writes its arguments as one line. Optional parts
// appear only when set, so a missing " placed" shows that neither origin nor axis was passed. It
// starts no effect and therefore returns null.
vxEntityFx* RecordFx(const char* fx, const vxVec3* origin, const vxMat3* axis, vxEntity* ent, bool bind,
                     bool orientated, int joint) {
    fxStarts.push_back(std::string(fx) + " on " + ent->Name() + (origin || axis ? " placed" : "") +
                       (bind ? " bound" : "") + (orientated ? " orientated" : "") + " joint " + std::to_string(joint));
    return nullptr;
}

TEST_F(ModelDefTest, FiredCommandsReachTheEntityWithTheirArguments) {
    game.defs["melee_punch"] = vxDict();
    game.defs["damage_hit"] = vxDict();
    decls.AddDecl(DECL_FX, "fx/spark");
    // Gives "trigger door" an entity to find, while 'nobody' is never spawned. The number 7 is
    // what RemoveEntity takes at the end.
    game.Spawn(7, 1, "door");
    // All commands share frame 1, so the events must come out in the declared order. Footstep
    // stands last to show that the failed trigger before it does not stop the rest.
    const vxDeclModelDef* def = Define("figure",
                                       "{ mesh models/figure.md5mesh\n"
                                       "anim idle1 anims/idle1.md5anim {\n"
                                       "  frame 1 muzzle_flash head\n"
                                       "  frame 1 direct_damage damage_hit\n"
                                       "  frame 1 fire_missile_at_target head player1\n"
                                       "  frame 1 enableLegIK 3\n"
                                       "  frame 1 startAutoMelee 0.5\n"
                                       "  frame 1 startKick melee_punch 2\n"
                                       "  frame 1 fx fx/spark\n"
                                       "  frame 1 trigger door\n"
                                       "  frame 1 trigger nobody\n"
                                       "  frame 1 footstep\n"
                                       "} }");
    ASSERT_EQ(def->GetState(), PARSED) << testCommon.warnings.back();
    vxAnimTestEntity ent;
    ent.SetName("walker");
    fxStarts.clear();
    // The hook is static and outlives the test, so it is set only around Execute and then put back
    // to null.
    vxEntityFx::startFxHook = RecordFx;
    vxFrameCommand::Execute(*def->GetAnim(1), &ent, -1, 0);
    vxEntityFx::startFxHook = nullptr;
    // Joints arrive by name and direct_damage passes a null entity. startAutoMelee with a number
    // alone passes -1 as its second argument. The fx and trigger lines leave no entry here: the
    // first goes to the hook, the second concerns another entity.
    EXPECT_EQ(ent.events,
              (std::vector<std::string>{"muzzleFlash head", "directDamage null damage_hit",
                                        "fireMissileAtTarget head player1", "EnableLegIK 3",
                                        "startAutoMelee 0.500000 -1", "startKick melee_punch 2.000000", "footstep"}));
    EXPECT_EQ(fxStarts, std::vector<std::string>{"fx/spark on walker bound orientated joint -1"});
    // The missing target comes up when the command fires, as the entity's name in the text shows,
    // and the frame is counted from 1 as in the definition.
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{"Framecommand 'trigger' on entity 'walker', anim 'idle1', "
                                                       "frame 1: Could not find entity 'nobody'"});
    game.RemoveEntity(7);
}

TEST_F(ModelDefTest, ConsoleCommandsTakeOnlyPlainQuotedNames) {
    // A name may hold letters, digits, '_', '-', '.' and '/', as the accepted ones show. 'x;quit'
    // is refused because a semicolon separates console commands, so the rest would run as a second
    // one; '../escape' is refused as well, though single dots and slashes pass.
    const vxDeclModelDef* def = Define("figure",
                                       "{ mesh models/figure.md5mesh\n"
                                       "anim idle1 anims/idle1.md5anim {\n"
                                       "  frame 1 recordDemo demos/take_1.demo\n"
                                       "  frame 1 recordDemo \"x;quit\"\n"
                                       "  frame 1 aviGame ../escape\n"
                                       "  frame 1 aviGame\n"
                                       "  frame 2 recordDemo\n"
                                       "  frame 2 aviGame \"movie-2\"\n"
                                       "} }");
    ASSERT_EQ(def->GetState(), PARSED) << testCommon.warnings.back();
    vxAnimTestEntity ent;
    // Fires entries 0 and 1, which are frames 1 and 2 of the text.
    vxFrameCommand::Execute(*def->GetAnim(1), &ent, -1, 1);
    // Six commands give four calls, since a refused name drops its whole command. Without a name
    // aviGame runs bare, while recordDemo turns into "stoprecording".
    EXPECT_EQ(game.worldCalls, (std::vector<std::string>{"exec recordDemo \"demos/take_1.demo\"", "exec aviGame",
                                                         "exec stoprecording", "exec aviGame \"movie-2\""}));
    EXPECT_EQ(TakeWarnings(), (std::vector<std::string>{"Framecommand 'recordDemo': refusing the name 'x;quit'",
                                                        "Framecommand 'aviGame': refusing the name '../escape'"}));
}

// Every field a parse leaves, on one line: the state, each anim's names, flags, frame lookup
// and commands with their arguments, then the warnings.
std::string ParsedFields(const vxDeclModelDef* def, const std::vector<std::string>& warnings) {
    std::string text = std::to_string(def->GetState()) + " anims " + std::to_string(def->NumAnims());
    // Starts at 1 because GetAnim(0) is null.
    for (int a = 1; a < def->NumAnims(); a++) {
        const vxModelAnim* anim = def->GetAnim(a);
        const vxAnimFlags& f = anim->Flags();
        text += std::string(" | ") + anim->FullName() + "/" + anim->Name() + " flags " +
                std::to_string(f.prevent_idle_override) + std::to_string(f.random_cycle_start) +
                std::to_string(f.ai_no_turn) + std::to_string(f.anim_turn) + std::to_string(f.exclusive_commands) +
                " lookup";
        for (int i = 0; i < anim->FrameLookup().Num(); i++) {
            text += " " + std::to_string(anim->FrameLookup()[i].firstCommand) + "+" +
                    std::to_string(anim->FrameLookup()[i].num);
        }
        for (int i = 0; i < anim->FrameCommands().Num(); i++) {
            const vxFrameCommand& fc = anim->FrameCommands()[i];
            // The argument member each kind sets; the others are left unset.
            const bool indexed = fc.type == FC_CREATEMISSILE || fc.type == FC_LAUNCHMISSILE ||
                                 fc.type == FC_FIREMISSILEATTARGET || fc.type == FC_ENABLE_LEG_IK ||
                                 fc.type == FC_DISABLE_LEG_IK || fc.type == FC_START_AUTO_MELEE ||
                                 fc.type == FC_START_KICK;
            // Relies on the sound kinds standing together in the enum from FC_SOUND to
            // FC_SOUND_CHATTER. A sound carries either a name in its string, as with snd_step, or
            // a shader, so the pointer is looked at only when there is no string.
            const bool shader = fc.type >= FC_SOUND && fc.type <= FC_SOUND_CHATTER && !fc.string;
            std::string argument = "-";
            if (indexed) {
                argument = std::to_string(fc.index);
            } else if (shader || fc.type == FC_SKIN || fc.type == FC_SCRIPTFUNCTION) {
                // Prints only whether the pointer is set, since an address would differ from run
                // to run.
                argument = fc.function ? "set" : "null";
            }
            // A null string prints as '-' and an empty one as '', so "skin none" and a
            // muzzle_flash with an empty joint name stay distinct.
            text += std::string(" [") + frameCommandNames[fc.type] + " '" + (fc.string ? fc.string->c_str() : "-") +
                    "' " + argument + "]";
        }
    }
    for (const std::string& warning : warnings) {
        text += " | " + warning;
    }
    return text;
}

// What the frame lines of a table, good and broken, parse to; each row holds what the parse
// gave before number and line reads were taken in place, so a read that changes a result or a
// message fails here.
TEST_F(ModelDefTest, FrameLinesParseToTheSameFieldsAndWarnings) {
    game.defs["melee_punch"] = vxDict();
    const std::string idle = "{ mesh models/figure.md5mesh anim idle1 anims/idle1.md5anim { ";
    // In the expected text the first number is the state, 2 for parsed and 1 for defaulted, and
    // "2+1" means that a frame's commands start at index 2 and that there is one. An anim without
    // commands has an empty lookup, as idle2 shows.
    struct Case {
        std::string body;
        const char* fields;
    };
    // 4294967298 is 2 to the power of 32 plus 2, and lands on frame 2. "2.0" is used as 2 but
    // warns, and a number too large ends as frame -1, out of range. The argument "0x1" gives 0. A
    // minus sign is a token of its own, so in "disableLegIK -1" it is taken as the argument and
    // the 1 is read as the next command. A comment needs a blank before it: "footstep//c" is one
    // word. Text after the last closing brace is ignored.
    const Case cases[] = {
        {idle + "frame 1 footstep frame 2 leftfoot\n frame 3 attack_end } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+1 1+1 2+1 [footstep '-' -] [leftfoot '-' -] [attack_end '-' -]"},
        {idle + "frame 2 sound snd_step\n frame 1 sound_voice snd_x\n frame 3 enableLegIK 2\n"
                "frame 1 disableLegIK 0x1\n } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+2 2+1 3+1 [sound_voice 'snd_x' -] [disableLegIK '-' 0] [sound "
         "'snd_step' -] [enableLegIK '-' 2]"},
        {idle + "frame 1 create_missile head\n frame 2 fire_missile_at_target chest player\n"
                "frame 3 startAutoMelee head\n frame 1 startAutoMelee head 3\n frame 2 startKick melee_punch 07\n } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+2 2+2 4+1 [create_missile 'head' 4] [startAutoMelee 'head' 3] "
         "[fire_missile_at_target 'player' 3] [startKick 'melee_punch' 7] [startAutoMelee 'head' -1]"},
        {idle + "frame 1 skin none\n frame 1 muzzle_flash \"\"\n frame 2 trigger door // c\n"
                "frame 3 sound shaders/step\n frame 3 trigger \"a b\"\n frame 1 fx fx/spark\n frame 2 trigger ./door\n "
                "} }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+3 3+2 5+2 [skin '-' null] [muzzle_flash '' -] [fx 'fx/spark' -] "
         "[trigger 'door' -] [trigger './door' -] [sound '-' null] [trigger 'a b' -]"},
        {idle + "frame 1 footstep /* c */ frame 2 leftfoot } random_cycle_start }",
         "1 anims 1 | file def/figure.def, line 1: unknown token 'random_cycle_start'"},
        {idle + "frame 03 footstep\n frame 3u leftfoot\n } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+0 0+0 0+2 [footstep '-' -] [leftfoot '-' -]"},
        {idle + "frame 2.0 footstep } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+0 0+1 1+0 [footstep '-' -] | file def/figure.def, line 1: "
         "expected integer value, found '2.0'"},
        {idle + "frame 1e0 footstep } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+1 1+0 1+0 [footstep '-' -] | file def/figure.def, line 1: "
         "expected integer value, found '1e0'"},
        {idle + "frame 1.#INF footstep } }",
         "1 anims 1 | file def/figure.def, line 1: parsed 1.#INF | file def/figure.def, line 1: expected integer "
         "value, found '1.#INF' | file def/figure.def, line 1: Frame -1 out of range"},
        {idle + "frame 1.2.3 footstep } }",
         "1 anims 1 | file def/figure.def, line 1: more than one dot in number | file def/figure.def, line 1: Missing "
         "frame # after 'frame'"},
        {idle + "frame 1 footstep", "1 anims 1 | file def/figure.def, line 1: Unexpected end of file"},
        {idle + "frame 1 sound \"unterminated\n } }",
         "1 anims 1 | file def/figure.def, line 1: newline inside string | file def/figure.def, line 1: Unexpected end "
         "of line"},
        {idle + "frame 1 footstep /* unterminated", "1 anims 1 | file def/figure.def, line 1: Unexpected end of file"},
        {idle + "frame 1 sound @ } }",
         "1 anims 1 | file def/figure.def, line 1: unknown punctuation @ | file def/figure.def, line 1: Unexpected end "
         "of line"},
        {idle + "frame 2 footstep\n frame\n} }",
         "1 anims 1 | file def/figure.def, line 2: Missing frame # after 'frame'"},
        {idle + "frame 1 trigger\n} }", "1 anims 1 | file def/figure.def, line 1: Unexpected end of line"},
        {idle + "frame 1 recordDemo\n frame 2 aviGame \"m\" x\n } }",
         "1 anims 1 | file def/figure.def, line 2: Unknown command 'x'"},
        {idle + "frame 1 enableLegIK x1\n frame 2 disableLegIK -1\n } }",
         "1 anims 1 | file def/figure.def, line 2: Unknown command '1'"},
        // Keywords, numbers and kinds read where they stand, beside what only a token reads.
        {"{ mesh models/figure.md5mesh \"anim\" idle1 anims/idle1.md5anim { \"frame\" 1 footstep frame 2 "
         "\"leftfoot\" } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+1 1+1 2+0 [footstep '-' -] [leftfoot '-' -]"},
        {idle + "frame 4294967298 footstep frame 3 leftfoot}\n anim idle2 anims/idle1.md5anim } }",
         "2 anims 3 | idle1/idle flags 00000 lookup 0+0 0+1 1+1 [footstep '-' -] [leftfoot '-' -] | idle2/idle flags "
         "00000 lookup"},
        {idle + "frame 1 footstep//c\n } }", "1 anims 1 | file def/figure.def, line 1: Unknown command 'footstep//c'"},
        {idle + "frame 1 foot_step } }", "1 anims 1 | file def/figure.def, line 1: Unknown command 'foot_step'"},
        {idle + "frame 1 FOOTSTEP } }", "1 anims 1 | file def/figure.def, line 1: Unknown command 'FOOTSTEP'"},
        {idle + "framex 1 footstep } }", "1 anims 1 | file def/figure.def, line 1: Unknown command 'framex'"},
        {idle + "fram 1 footstep } }", "1 anims 1 | file def/figure.def, line 1: Unknown command 'fram'"},
        {idle + "frame 1\n footstep } }", "1 anims 1 | file def/figure.def, line 1: Unexpected end of line"},
        {idle + "frame\n 1 footstep } }", "1 anims 1 | file def/figure.def, line 1: Missing frame # after 'frame'"},
        {idle + "frame /* c */ 1 /* c */ footstep } }",
         "2 anims 2 | idle1/idle flags 00000 lookup 0+1 1+0 1+0 [footstep '-' -]"},
        {idle + "frame 0x2 footstep frame 2 footstep.x } }",
         "1 anims 1 | file def/figure.def, line 1: Unknown command 'footstep.x'"},
        {idle + "frame 99999999999999999999999999999999999999999999999999999999999999999999 footstep } }",
         "1 anims 1 | file def/figure.def, line 1: Frame -1 out of range"},
        {idle + "frame 1 footstep } } animx", "2 anims 2 | idle1/idle flags 00000 lookup 0+1 1+0 1+0 [footstep '-' -]"},
        {idle + "frame 1 footstep } anim", "1 anims 1 | file def/figure.def, line 1: Unexpected end of file"},
        {"{ anim idle1 anims/idle1.md5anim { frame 1 footstep } }",
         "1 anims 1 | file def/figure.def, line 1: Must specify mesh before defining anims"},
    };
    for (const Case& c : cases) {
        decls.Clear();
        // Clear has just dropped the fx declaration too, and the row with "fx fx/spark" would
        // default without it.
        decls.AddDecl(DECL_FX, "fx/spark");
        TakeWarnings();
        const vxDeclModelDef* def = Define("lines", c.body);
        // Warnings are part of the compared text, so a row that lists none also requires that none
        // were raised.
        const std::string fields = ParsedFields(def, TakeWarnings());
        EXPECT_EQ(fields, c.fields) << c.body;
    }
}

}  // namespace
