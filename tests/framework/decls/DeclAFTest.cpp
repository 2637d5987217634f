// Articulated figures: the defaults, the grammar's edge cases, the vector forms and their
// resolution, the written text and its read-back, the editing operations and saving.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "core/text/Lexer.h"
#include "framework/decls/DeclAF.h"
#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

class DeclAFTest : public DeclTypesFixture {
protected:
    // A figure of af/t.af whose text each case parses again.
    vxDeclAF* Figure(const char* name = "t") {
        return const_cast<vxDeclAF*>(static_cast<const vxDeclAF*>(declManagerLocal.FindType(DECL_AF, name, false)));
    }
    void StartWith(const std::string& fileText) {
        PutGame("af/t.af", fileText);
        StartTypes();
    }
    bool Reparse(vxDeclAF* af, const std::string& text) {
        testCommon.Reset();
        af->FreeData();
        return af->Parse(text.c_str(), static_cast<int>(text.size()));
    }
    static std::string TextOf(const vxDecl* decl) {
        std::string text(static_cast<size_t>(decl->GetTextLength()) + 1, '\0');
        decl->GetText(&text[0]);
        text.resize(static_cast<size_t>(decl->GetTextLength()));
        return text;
    }
};

// Joints of a test model, handed to the resolution as its model pointer.
typedef std::map<std::string, vxVec3> vxJointTable;

bool TableJoint(void* model, const void*, const char* name, vxVec3& origin, vxMat3& axis) {
    const vxJointTable& joints = *static_cast<const vxJointTable*>(model);
    auto it = joints.find(name);
    if (it == joints.end()) {
        return false;
    }
    origin = it->second;
    axis.Identity();
    return true;
}

TEST_F(DeclAFTest, DefaultsAndTheDefaultDefinition) {
    vxDeclAF fresh;
    EXPECT_FLOAT_EQ(fresh.friction[0], 0.01f);
    EXPECT_FLOAT_EQ(fresh.friction[1], 0.01f);
    EXPECT_FLOAT_EQ(fresh.friction[2], 0.8f);
    EXPECT_FLOAT_EQ(fresh.friction[3], 0.5f);
    EXPECT_EQ(fresh.suspendSpeed[0], 20.0f);
    EXPECT_EQ(fresh.suspendSpeed[3], 60.0f);
    EXPECT_EQ(fresh.contents, 1024);
    EXPECT_EQ(fresh.clipMask, 1025);
    EXPECT_EQ(fresh.totalMass, -1.0f);
    EXPECT_TRUE(fresh.selfCollision);
    EXPECT_EQ(fresh.bodies.Num(), 0);
    EXPECT_EQ(fresh.constraints.Num(), 0);

    // A missing figure takes the default text.
    StartWith("");
    const vxDeclAF* af = static_cast<const vxDeclAF*>(declManagerLocal.FindType(DECL_AF, "missing"));
    ASSERT_EQ(af->GetState(), DEFAULTED);
    ASSERT_EQ(af->bodies.Num(), 1);
    const vxDeclAFBody* body = af->bodies[0];
    EXPECT_EQ(body->name, "body");
    EXPECT_EQ(body->joint, "origin");
    EXPECT_EQ(body->modelKind, 1);
    EXPECT_EQ(body->modelV1.value, vxVec3(-10.0f, -10.0f, -10.0f));
    EXPECT_EQ(body->modelV2.value, vxVec3(10.0f, 10.0f, 10.0f));
    EXPECT_FLOAT_EQ(body->density, 0.2f);
    EXPECT_EQ(body->clipMask, 1057);
    EXPECT_EQ(body->contents, 1024);
    EXPECT_EQ(body->containedJoints, "*origin");
    EXPECT_EQ(af->constraints.Num(), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(DeclAFTest, GrammarEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        bool parses;
        const char* lastWarning;  // "" for none
        std::function<void(const vxDeclAF&)> check;
    };
    const std::string origin = "joint \"origin\" ";
    const Case cases[] = {
        {"empty", "", true, "", [](const vxDeclAF& af) { EXPECT_EQ(af.bodies.Num(), 0); }},
        {"no brace", "settings body", true, "", [](const vxDeclAF& af) { EXPECT_EQ(af.bodies.Num(), 0); }},
        {"keywords in any case", "{ SETTINGS { totalmass 5 } Body \"b\" { JOINT \"origin\" } }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.totalMass, 5.0f);
             EXPECT_EQ(af.bodies.Num(), 1);
         }},
        {"unknown keyword", "{ END }", false, "file af/t.af, line 1: unknown keyword END", nullptr},
        {"body named world", "{ body \"World\" { " + origin + "} }", false,
         "file af/t.af, line 1: a body may not be named \"origin\" or \"world\"",
         [](const vxDeclAF& af) { EXPECT_EQ(af.bodies.Num(), 1); }},
        {"names differing in case", "{ body \"arm\" { " + origin + "} body \"Arm\" { " + origin + "} }", true, "",
         nullptr},
        {"duplicate names", "{ body \"arm\" { " + origin + "} body \"arm\" { " + origin + "} }", true,
         "file af/t.af, line 1: two bodies with the same name \"arm\"",
         [](const vxDeclAF& af) { EXPECT_EQ(af.bodies.Num(), 2); }},
        {"origin body first",
         "{ body \"a\" { joint \"hip\" } body \"b\" { joint \"knee\" } body \"c\" { " + origin + "} }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.bodies[0]->name, "c");
             EXPECT_EQ(af.bodies[1]->name, "b");
             EXPECT_EQ(af.bodies[2]->name, "a");
         }},
        {"three frictions", "{ settings { friction 1, 2, 3 } ballAndSocketJoint \"j\" { } }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.friction[3], 0.5f);
             EXPECT_EQ(af.constraints[0]->friction, 0.5f);
         }},
        {"four frictions", "{ settings { friction 1, 2, 3, 4 } hinge \"h\" { } fixed \"f\" { } }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.friction[3], 4.0f);
             EXPECT_EQ(af.constraints[0]->friction, 0.5f);
             EXPECT_EQ(af.constraints[1]->friction, 4.0f);  // only "fixed" keeps the settings' value
         }},
        {"body before the settings", "{ body \"b\" { " + origin + "} settings { friction 1, 2, 3 } }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_FLOAT_EQ(af.bodies[0]->friction[0], 0.01f);
             EXPECT_FLOAT_EQ(af.bodies[0]->friction[2], 0.8f);
         }},
        {"contents with comma", "{ settings { contents solid, corpse clipMask solid,corpse } }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.contents, 1025);
             EXPECT_EQ(af.clipMask, 1025);
         }},
        {"contents without comma", "{ settings { contents solid corpse } }", false,
         "file af/t.af, line 1: unknown token corpse in settings",
         [](const vxDeclAF& af) { EXPECT_EQ(af.contents, 1); }},
        {"cylinder and bone",
         "{ body \"c\" { " + origin +
             "model cylinder( ( 0, 0, 0 ), ( 0, 0, 10 ), 8 ) }\n"
             " body \"b\" { " +
             origin + "model bone( ( 0, 0, 0 ), ( 0, 0, 10 ), 4 ) } }",
         true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.bodies[0]->modelKind, 4);
             EXPECT_EQ(af.bodies[0]->modelSides, 8);
             EXPECT_EQ(af.bodies[0]->modelV2.value, vxVec3(0.0f, 0.0f, 10.0f));
             EXPECT_EQ(af.bodies[1]->modelKind, 6);
             EXPECT_EQ(af.bodies[1]->modelWidth, 4.0f);
             EXPECT_EQ(af.bodies[1]->modelSides, 3);
         }},
        // Side counts clamp to what a trace model can be made of, as other counts do.
        {"huge cylinder", "{ body \"c\" { " + origin + "model cylinder( ( 0, 0, 0 ), ( 0, 0, 10 ), 100000000 ) } }",
         true, "file af/t.af, line 1: cylinder side count 100000000 clamped to 10",
         [](const vxDeclAF& af) { EXPECT_EQ(af.bodies[0]->modelSides, 10); }},
        {"huge cone", "{ body \"c\" { " + origin + "model cone( ( 0, 0, 0 ), ( 0, 0, 10 ), 16 ) } }", true,
         "file af/t.af, line 1: cone side count 16 clamped to 15",
         [](const vxDeclAF& af) { EXPECT_EQ(af.bodies[0]->modelSides, 15); }},
        {"two-sided cone", "{ body \"c\" { " + origin + "model cone( ( 0, 0, 0 ), ( 0, 0, 10 ), 2 ) } }", true,
         "file af/t.af, line 1: cone side count 2 clamped to 3",
         [](const vxDeclAF& af) { EXPECT_EQ(af.bodies[0]->modelSides, 3); }},
        {"cylinder without sides", "{ body \"c\" { " + origin + "model cylinder( ( 0, 0, 0 ), ( 0, 0, 10 ), x ) } }",
         false, "file af/t.af, line 1: expected integer value, found 'x'", nullptr},
        {"custom model", "{ body \"c\" { " + origin + "model custom() } }", false,
         "file af/t.af, line 1: custom models not yet implemented", nullptr},
        {"unknown model", "{ body \"c\" { " + origin + "model sphere() } }", false,
         "file af/t.af, line 1: unknown model type sphere", nullptr},
        {"no joint", "{ body \"b\" {\n density 1\n} }", false, "file af/t.af, line 3: no joint set for body",
         [](const vxDeclAF& af) { EXPECT_EQ(af.bodies[0]->clipMask, 1025); }},
        {"hinge limit", "{ hinge \"h\" { limit 10, 20, 30 } }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.constraints[0]->limit, DECLAF_LIMIT_CONE);
             EXPECT_EQ(af.constraints[0]->limitAngles[2], 30.0f);
             EXPECT_EQ(af.constraints[0]->anchor.value, vxVec3(0.0f, 0.0f, 0.0f));
         }},
        {"cone limit without its shaft", "{ ballAndSocketJoint \"j\" { conelimit ( 0, 0, 1 ), 30, } }", false,
         "file af/t.af, line 1: unknown token } in vector",
         [](const vxDeclAF& af) { EXPECT_EQ(af.constraints[0]->limit, DECLAF_LIMIT_NONE); }},
        {"empty body1", "{ body \"b\" { " + origin + "} fixed \"f\" { body1 \"\" } }", true,
         "file af/t.af, line 1: no valid body1 specified for constraint 'f'", nullptr},
        {"default body1 is the first body", "{ body \"b\" { " + origin + "} slider \"s\" { } }", true, "",
         [](const vxDeclAF& af) {
             EXPECT_EQ(af.constraints[0]->body1, "b");
             EXPECT_EQ(af.constraints[0]->body2, "world");
         }},
        {"unknown word in a spring", "{ spring \"s\" { stretch 2 bounce 1 } }", false,
         "file af/t.af, line 1: unknown token bounce in spring",
         [](const vxDeclAF& af) { EXPECT_EQ(af.constraints[0]->stretch, 2.0f); }},
    };
    StartWith("articulatedFigure t { }\n");
    vxDeclAF* af = Figure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reparse(af, c.text), c.parses);
        EXPECT_EQ(testCommon.warnings.empty() ? "" : testCommon.warnings.back(), std::string(c.lastWarning));
        if (c.check) {
            c.check(*af);
        }
    }
    // Two bodies of one name raise one report.
    Reparse(af, "{ body \"arm\" { " + origin + "} body \"arm\" { " + origin + "} }");
    EXPECT_EQ(testCommon.warnings.size(), 1u);
}

TEST(DeclAFNames, ContentsAndJointModifiers) {
    struct FromText {
        const char* text;
        int contents;
    } fromText[] = {{"solid, corpse", 1025},
                    {"corpse none body", 256},
                    {"", 0},
                    {"solid nothing corpse", 1},
                    {"PlayerClip,MONSTERCLIP", 24}};
    for (const FromText& c : fromText) {
        EXPECT_EQ(vxDeclAF::ContentsFromString(c.text), c.contents) << c.text;
    }
    struct ToText {
        int contents;
        const char* text;
    } toText[] = {{0, "none"}, {32, "none"}, {1025, "solid, corpse"}, {265, "solid, body, playerclip"}};
    vxStr str;
    for (const ToText& c : toText) {
        EXPECT_STREQ(vxDeclAF::ContentsToString(c.contents, str), c.text);
    }
    EXPECT_EQ(vxDeclAF::JointModFromString("Position"), 1);
    EXPECT_EQ(vxDeclAF::JointModFromString("BOTH"), 2);
    EXPECT_EQ(vxDeclAF::JointModFromString("sideways"), 0);
    EXPECT_STREQ(vxDeclAF::JointModToString(7), "orientation");
    EXPECT_STREQ(vxDeclAF::JointModToString(1), "position");
}

TEST_F(DeclAFTest, VectorFormsAndResolution) {
    StartWith(
        "articulatedFigure t { body \"b\" { joint \"origin\"\n"
        "  origin bonecenter( \"hand\", \"gone\" )\n"
        "  frictionDirection -bonedir( \"hand\", \"foot\" )\n"
        "  contactMotorDirection joint(\"foot\")\n"
        "  model box( -( 1, 2, 3 ), ( 4, 5, 6 ) ) } }\n");
    vxDeclAF* af = Figure();
    ASSERT_EQ(af->bodies.Num(), 1);
    vxDeclAFBody* body = af->bodies[0];
    EXPECT_EQ(body->contactMotorDirection.kind, VEC_JOINT);
    EXPECT_EQ(body->contactMotorDirection.joint1, "foot");

    vxJointTable joints = {{"hand", vxVec3(2.0f, 4.0f, 6.0f)}, {"foot", vxVec3(1.0f, 1.0f, 1.0f)}};
    testCommon.Reset();
    EXPECT_TRUE(af->ResolveVectors(TableJoint, nullptr, &joints));
    EXPECT_EQ(body->origin.value, vxVec3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "invalid joint gone in bonecenter() in 't'");
    EXPECT_EQ(body->frictionDirection.value, vxVec3(1.0f, 3.0f, 5.0f));  // hand minus foot
    EXPECT_EQ(body->contactMotorDirection.value, vxVec3(1.0f, 1.0f, 1.0f));

    // A negated triple is negated once, however often it is resolved, and written as read.
    EXPECT_EQ(body->modelV1.value, vxVec3(-1.0f, -2.0f, -3.0f));
    af->ResolveVectors(TableJoint, nullptr, &joints);
    EXPECT_EQ(body->modelV1.value, vxVec3(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(body->frictionDirection.value, vxVec3(1.0f, 3.0f, 5.0f));
    vxStr str;
    EXPECT_STREQ(body->modelV1.ToString(str, 3), "-( 1.000, 2.000, 3.000 )");
    EXPECT_STREQ(body->frictionDirection.ToString(str), "-bonedir( \"hand\", \"foot\" )");

    // "Joint" is no vector form.
    EXPECT_FALSE(Reparse(af, "{ body \"b\" { joint \"origin\" origin Joint( \"hand\" ) } }"));
    EXPECT_EQ(testCommon.warnings.back(), "file af/t.af, line 1: unknown token Joint in vector");
}

TEST_F(DeclAFTest, DefaultFigureWrittenText) {
    StartWith("articulatedFigure t { }\n");
    vxDeclAF* af = Figure();
    const char* defaultText = af->DefaultDefinition();
    Reparse(af, defaultText);
    ASSERT_TRUE(af->RebuildText());
    EXPECT_EQ(TextOf(af),
              "\n\n/*\n\tGenerated by the Articulated Figure Editor.\n\tDo not edit directly but launch the game and "
              "type 'editAFs' on the console.\n*/\n"
              "\narticulatedFigure t {\n"
              "\nsettings {\n\tmodel \"\"\n\tskin \"\"\n\tfriction 0.0099999998, 0.0099999998, 0.8000000119, 0.5\n"
              "\tsuspendSpeed 20, 30, 40, 60\n\tnoMoveTime 1\n\tnoMoveTranslation 10\n\tnoMoveRotation 10\n"
              "\tminMoveTime -1\n\tmaxMoveTime -1\n\ttotalMass -1\n\tcontents corpse\n\tclipMask solid, corpse\n"
              "\tselfCollision 1\n}\n"
              "\nbody \"body\" {\n\tjoint \"origin\"\n\tmod orientation\n"
              "\tmodel box( ( -10, -10, -10 ), ( 10, 10, 10 ) )\n\torigin ( 0, 0, 0 )\n\tdensity 0.200000003\n"
              "\tfriction 0.0099999998, 0.0099999998, 0.8000000119\n\tcontents corpse\n\tclipMask solid, "
              "corpse\n\tselfCollision 1\n"
              "\tcontainedJoints \"*origin\"\n}\n"
              "\n}");
}

const char* const RICH_FIGURE =
    "articulatedFigure rich {\n"
    "settings { model \"monster\" skin \"skins/pale\" friction 0.1, 0.2, 0.3, 0.4 suspendSpeed 1, 2, 3, 4\n"
    "  noMoveTime 2 noMoveTranslation 3 noMoveRotation 4 minMoveTime 5 maxMoveTime 6 totalMass 70\n"
    "  contents body clipMask solid, playerclip selfCollision 0 }\n"
    "body \"torso\" { joint \"origin\" mod both model dodecahedron( ( -1, -2, -3 ), joint( \"chest\" ) )\n"
    "  origin bonecenter( \"hip\", \"chest\" ) angles ( 10, 20, 30 ) density 0.5\n"
    "  inertiaScale (1 0 0 0 2 0 0 0 3) friction -1, 0, 0 contents corpse clipMask monsterclip\n"
    "  selfCollision 1 frictionDirection ( 0, 0, 1 ) contactMotorDirection -bonedir( \"hip\", \"chest\" )\n"
    "  containedJoints \"*hip -*chest\" }\n"
    "body \"arm\" { joint \"shoulder\" mod position model cone( ( 0, 0, 0 ), ( 0, 0, 8 ), 5 ) origin ( 1, 2, 3 ) }\n"
    "body \"leg\" { joint \"hip\" model bone( joint( \"hip\" ), joint( \"knee\" ), 2.5 ) origin ( 0, 0, 0 ) }\n"
    "fixed \"weld\" { body1 \"torso\" body2 \"arm\" }\n"
    "ballAndSocketJoint \"neck\" { body1 \"torso\" body2 \"world\" anchor joint( \"neck\" ) friction 0.7\n"
    "  pyramidlimit ( 0, 0, 1 ), 10, 20, 30, ( 0, 1, 0 ) }\n"
    "universalJoint \"wrist\" { body1 \"arm\" body2 \"torso\" anchor ( 1, 1, 1 ) shafts ( 0, 0, 1 ), ( 0, 1, 0 )\n"
    "  conelimit ( 1, 0, 0 ), 45 }\n"
    "hinge \"knee\" { body1 \"leg\" body2 \"torso\" anchor ( 2, 2, 2 ) axis ( 0, 1, 0 ) limit 10, 20, 30 }\n"
    "hinge \"free\" { body1 \"leg\" body2 \"arm\" anchor ( 2, 2, 2 ) axis ( 0, 0, 1 ) }\n"
    "slider \"slide\" { body1 \"arm\" body2 \"leg\" axis ( 1, 0, 0 ) friction 0.25 }\n"
    "spring \"boing\" { body1 \"arm\" body2 \"leg\" anchor1 ( 1, 0, 0 ) anchor2 ( 0, 1, 0 ) stretch 1 compress 2\n"
    "  damping 3 restLength 4 minLength 5 maxLength 6 }\n"
    "}\n";

void ExpectSameVector(const vxDeclAFVector& a, const vxDeclAFVector& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.joint1, b.joint1);
    EXPECT_EQ(a.joint2, b.joint2);
    EXPECT_TRUE(a.value.Compare(b.value, 1e-6f));
    EXPECT_EQ(a.negate, b.negate);
}

TEST_F(DeclAFTest, WrittenFigureReadsBack) {
    StartWith(RICH_FIGURE);
    vxDeclAF* af = Figure("rich");
    ASSERT_EQ(af->bodies.Num(), 3);
    ASSERT_EQ(af->constraints.Num(), 7);
    ASSERT_TRUE(testCommon.warnings.empty()) << Warnings();
    // Joint vectors have values only once resolved; a zero direction is not written.
    vxJointTable joints = {{"hip", vxVec3(0.0f, 0.0f, 1.0f)},
                           {"chest", vxVec3(0.0f, 0.0f, 3.0f)},
                           {"neck", vxVec3(0.0f, 1.0f, 4.0f)},
                           {"knee", vxVec3(0.0f, 2.0f, 0.0f)}};
    af->ResolveVectors(TableJoint, nullptr, &joints);
    ASSERT_TRUE(af->RebuildText());
    const std::string written = TextOf(af);

    // Lines that only appear for values other than their defaults.
    EXPECT_NE(written.find("\tangles ( 10, 20, 30 )\n"), std::string::npos);
    EXPECT_NE(written.find("\tinertiaScale (1 0 0 0 2 0 0 0 3)\n"), std::string::npos);
    EXPECT_NE(written.find("\tcontactMotorDirection -bonedir( \"hip\", \"chest\" )\n"), std::string::npos);
    EXPECT_NE(written.find("\tlimit 10, 20, 30\n"), std::string::npos);
    EXPECT_EQ(written.find("\tlimit 10, 20, 30\n"), written.rfind("\tlimit "));  // the free hinge has none
    EXPECT_NE(written.find("\tmodel cone( ( 0, 0, 0 ), ( 0, 0, 8 ), 5 )\n"), std::string::npos);
    EXPECT_NE(written.find("\tmodel bone( joint( \"hip\" ), joint( \"knee\" ), 2.5 )\n"), std::string::npos);

    vxDeclAF copy;
    copy.record = af->record;  // for its name and file in messages
    ASSERT_TRUE(copy.Parse(written.c_str(), static_cast<int>(written.size())));
    copy.ResolveVectors(TableJoint, nullptr, &joints);
    EXPECT_TRUE(testCommon.warnings.empty()) << Warnings();
    EXPECT_EQ(copy.model, "monster");
    EXPECT_EQ(copy.skin, "skins/pale");
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(copy.friction[i], af->friction[i]);
        EXPECT_FLOAT_EQ(copy.suspendSpeed[i], af->suspendSpeed[i]);
    }
    EXPECT_EQ(copy.noMoveTime, 2.0f);
    EXPECT_EQ(copy.maxMoveTime, 6.0f);
    EXPECT_EQ(copy.totalMass, 70.0f);
    EXPECT_EQ(copy.contents, af->contents);
    EXPECT_EQ(copy.clipMask, af->clipMask);
    EXPECT_FALSE(copy.selfCollision);
    ASSERT_EQ(copy.bodies.Num(), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(af->bodies[i]->name.c_str());
        const vxDeclAFBody& a = *af->bodies[i];
        const vxDeclAFBody& b = *copy.bodies[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.joint, b.joint);
        EXPECT_EQ(a.mod, b.mod);
        EXPECT_EQ(a.modelKind, b.modelKind);
        ExpectSameVector(a.modelV1, b.modelV1);
        ExpectSameVector(a.modelV2, b.modelV2);
        EXPECT_EQ(a.modelSides, b.modelSides);
        EXPECT_FLOAT_EQ(a.modelWidth, b.modelWidth);
        EXPECT_FLOAT_EQ(a.density, b.density);
        ExpectSameVector(a.origin, b.origin);
        EXPECT_EQ(a.angles.yaw, b.angles.yaw);
        EXPECT_TRUE(a.inertiaScale.Compare(b.inertiaScale));
        EXPECT_EQ(a.contents, b.contents);
        EXPECT_EQ(a.clipMask, b.clipMask);
        EXPECT_EQ(a.selfCollision, b.selfCollision);
        EXPECT_EQ(a.containedJoints, b.containedJoints);
        ExpectSameVector(a.frictionDirection, b.frictionDirection);
        ExpectSameVector(a.contactMotorDirection, b.contactMotorDirection);
        if (i != 0) {
            EXPECT_FLOAT_EQ(a.friction[2], b.friction[2]);
        }
    }
    // A linear friction of -1 is not written: the body reads back the settings' friction.
    EXPECT_EQ(af->bodies[0]->friction[0], -1.0f);
    EXPECT_FLOAT_EQ(copy.bodies[0]->friction[0], 0.1f);

    ASSERT_EQ(copy.constraints.Num(), 7);
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(af->constraints[i]->name.c_str());
        const vxDeclAFConstraint& a = *af->constraints[i];
        const vxDeclAFConstraint& b = *copy.constraints[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.body1, b.body1);
        EXPECT_EQ(a.body2, b.body2);
        EXPECT_FLOAT_EQ(a.friction, b.friction);
        EXPECT_EQ(a.limit, b.limit);
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(a.limitAngles[k], b.limitAngles[k]);
        }
        ExpectSameVector(a.anchor, b.anchor);
        ExpectSameVector(a.anchor2, b.anchor2);
        ExpectSameVector(a.axis, b.axis);
        ExpectSameVector(a.limitAxis, b.limitAxis);
        if (a.kind != DECLAF_CONSTRAINT_FIXED && a.kind != DECLAF_CONSTRAINT_SLIDER) {
            ExpectSameVector(a.shafts[0], b.shafts[0]);
        }
        EXPECT_FLOAT_EQ(a.stretch, b.stretch);
        EXPECT_FLOAT_EQ(a.maxLength, b.maxLength);
    }
    EXPECT_EQ(copy.constraints[1]->limit, DECLAF_LIMIT_PYRAMID);
    EXPECT_EQ(copy.constraints[2]->limit, DECLAF_LIMIT_CONE);
    ExpectSameVector(af->constraints[2]->shafts[1], copy.constraints[2]->shafts[1]);
    copy.record = nullptr;
}

TEST_F(DeclAFTest, RenamesAndDeletes) {
    StartWith(
        "articulatedFigure t { body \"arm\" { joint \"origin\" } body \"Arm\" { joint \"elbow\" }\n"
        "  fixed \"c1\" { body1 \"ARM\" body2 \"world\" }\n"
        "  fixed \"c2\" { body1 \"world\" body2 \"arm\" }\n"
        "  fixed \"c3\" { body1 \"arm\" body2 \"arm\" }\n"
        "  fixed \"c4\" { body1 \"world\" body2 \"torso\" }\n"
        "  fixed \"c4\" { body1 \"torso\" body2 \"world\" } }\n");
    vxDeclAF* af = Figure();
    ASSERT_EQ(af->constraints.Num(), 5);
    af->RenameBody("Arm", "leg");
    EXPECT_EQ(af->bodies[0]->name, "leg");
    EXPECT_EQ(af->bodies[1]->name, "Arm");
    EXPECT_EQ(af->constraints[0]->body1, "leg");
    EXPECT_EQ(af->constraints[1]->body2, "leg");
    EXPECT_EQ(af->constraints[2]->body1, "leg");
    EXPECT_EQ(af->constraints[2]->body2, "arm");  // only the first side of one constraint

    // The constraint references follow even without a body of that name.
    af->RenameBody("torso", "chest");
    EXPECT_EQ(af->constraints[3]->body2, "chest");
    af->RenameConstraint("C4", "first");
    EXPECT_EQ(af->constraints[3]->name, "first");
    EXPECT_EQ(af->constraints[4]->name, "c4");

    af->DeleteBody("LEG");
    ASSERT_EQ(af->bodies.Num(), 1);
    EXPECT_EQ(af->bodies[0]->name, "Arm");
    // Every constraint on "leg" went, from either side.
    ASSERT_EQ(af->constraints.Num(), 2);
    EXPECT_EQ(af->constraints[0]->name, "first");
    EXPECT_EQ(af->constraints[1]->name, "c4");

    af->AddConstraint("c4");
    af->DeleteConstraint("c4");
    ASSERT_EQ(af->constraints.Num(), 2);
    EXPECT_EQ(af->constraints[1]->name, "c4");
    EXPECT_EQ(af->constraints[1]->body1, "Arm");  // the first "c4" went; the added one stays
    EXPECT_FALSE(af->modified);

    af->AddBody("hand");
    EXPECT_EQ(af->bodies[1]->name, "hand");
    EXPECT_EQ(af->bodies[1]->joint, "origin");

    vxDeclAF empty;
    empty.AddConstraint("alone");
    EXPECT_EQ(empty.constraints[0]->body1, "world");
    EXPECT_EQ(empty.constraints[0]->kind, DECLAF_CONSTRAINT_UNIVERSALJOINT);
    EXPECT_EQ(empty.constraints[0]->friction, 0.5f);
}

TEST_F(DeclAFTest, SaveReportsTheRealResult) {
    StartWith("// figures\narticulatedFigure t {\n\tbody \"b\" { joint \"origin\" }\n}\nafter { }\n");
    vxDeclAF* af = Figure();
    af->bodies[0]->density = 3.0f;
    af->modified = true;
    EXPECT_TRUE(af->Save());
    EXPECT_FALSE(af->modified);
    const std::string saved = ReadText("af/t.af");
    EXPECT_NE(saved.find("\tdensity 3\n"), std::string::npos);
    EXPECT_NE(saved.find("\n}\nafter { }\n"), std::string::npos);

    // A constraint of no kind stops the rebuild: the text stays and the save says it failed.
    af->AddConstraint("broken");
    af->constraints[0]->kind = DECLAF_CONSTRAINT_INVALID;
    af->modified = true;
    const std::string before = TextOf(af);
    EXPECT_FALSE(af->RebuildText());
    EXPECT_EQ(TextOf(af), before);
    EXPECT_FALSE(af->Save());
    EXPECT_TRUE(af->modified);
    EXPECT_EQ(ReadText("af/t.af"), saved);

    // A file changed on disk is not overwritten, and the save says so.
    af->constraints[0]->kind = DECLAF_CONSTRAINT_FIXED;
    Put("save/korvath/af/t.af", saved + "// edited elsewhere\n");
    EXPECT_FALSE(af->Save());
    EXPECT_TRUE(af->modified);
    EXPECT_EQ(testCommon.warnings.back(), "The file af/t.af has been modified outside of the engine.");

    // A figure no file holds cannot be saved.
    vxDeclAF* implicit =
        const_cast<vxDeclAF*>(static_cast<const vxDeclAF*>(declManagerLocal.FindType(DECL_AF, "nowhere")));
    implicit->modified = true;
    EXPECT_FALSE(implicit->Save());
    EXPECT_TRUE(implicit->modified);
}

TEST_F(DeclAFTest, ShippedDemoFigureParsesCleanly) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/af/demo.af", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    PutGame("af/demo.af", text.str());
    StartTypes();
    const vxDeclAF* af = static_cast<const vxDeclAF*>(declManagerLocal.FindType(DECL_AF, "demo_crate", false));
    ASSERT_NE(af, nullptr);
    EXPECT_EQ(af->GetState(), PARSED);
    EXPECT_TRUE(testCommon.warnings.empty()) << Warnings();
    EXPECT_EQ(af->bodies.Num(), 3);
    EXPECT_EQ(af->constraints.Num(), 2);
    EXPECT_EQ(af->constraints[1]->limit, DECLAF_LIMIT_CONE);
}

// The walker's figure: its first body drives the origin joint, as a figure entity needs.
TEST_F(DeclAFTest, ShippedWalkerFigureParsesCleanly) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/af/walker.af", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    PutGame("af/walker.af", text.str());
    StartTypes();
    const vxDeclAF* af = static_cast<const vxDeclAF*>(declManagerLocal.FindType(DECL_AF, "walker", false));
    ASSERT_NE(af, nullptr);
    EXPECT_EQ(af->GetState(), PARSED);
    EXPECT_TRUE(testCommon.warnings.empty()) << Warnings();
    ASSERT_EQ(af->bodies.Num(), 7);
    EXPECT_EQ(af->bodies[0]->joint, "origin");
    EXPECT_EQ(af->constraints.Num(), 6);
}

}  // namespace
