// The save-game streams: stored bytes, the object table and refused reads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/lib/Dict.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/UsercmdGen.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "renderer/RenderWorld.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/gamesys/TestClasses.h"
#include "tests/support/NullGuiManager.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/StateGui.h"
#include "ui/UserInterface.h"

// A chain of four classes: the second declares no save functions of its own.
std::string saveChainLog;

// The root of the chain and the first class in it with a save pair. Each Save here logs a capital
// letter and writes a number; the matching Restore logs a small letter with the number it read.
// The log therefore shows both the order of the calls and whether the stream stayed in step. The
// log is a global, so the tests clear it before a phase they measure.
class vxSaveChainA : public vxClass {
public:
    CLASS_PROTOTYPE(vxSaveChainA);
    // It does not call a parent's Save. The save stream itself walks the class chain, so a derived
    // Save that also called its parent's would write the parent's data twice.
    void Save(vxSaveGame* savefile) const {
        saveChainLog += "A;";
        savefile->WriteInt(1);
    }
    // Must read exactly the one int that Save wrote. Reading more or less would shift the data of
    // the classes further down the chain, and a wrong digit would then appear in the log.
    void Restore(vxRestoreGame* savefile) {
        int v;
        savefile->ReadInt(v);
        saveChainLog += "a" + std::to_string(v) + ";";
    }
};

// By plain C++ lookup this class inherits A's Save and Restore. The stream must notice that they
// are not its own: saving one B has to log "A;" and not "A;A;".
class vxSaveChainB : public vxSaveChainA {
public:
    CLASS_PROTOTYPE(vxSaveChainB);
};

// Its parent has no save functions, so the walk from the root has to step over B and still reach
// this pair: A, then C.
class vxSaveChainC : public vxSaveChainB {
public:
    CLASS_PROTOTYPE(vxSaveChainC);
    void Save(vxSaveGame* savefile) const {
        saveChainLog += "C;";
        savefile->WriteInt(3);
    }
    void Restore(vxRestoreGame* savefile) {
        int v;
        savefile->ReadInt(v);
        saveChainLog += "c" + std::to_string(v) + ";";
    }
};

// The deepest class. Saving one D logs "A;C;D;" and stores the ints 1, 3 and 4 in that order, and
// restoring it logs "a1;c3;d4;".
class vxSaveChainD : public vxSaveChainC {
public:
    CLASS_PROTOTYPE(vxSaveChainD);
    void Save(vxSaveGame* savefile) const {
        saveChainLog += "D;";
        savefile->WriteInt(4);
    }
    void Restore(vxRestoreGame* savefile) {
        int v;
        savefile->ReadInt(v);
        saveChainLog += "d" + std::to_string(v) + ";";
    }
};

CLASS_DECLARATION(vxClass, vxSaveChainA)
END_CLASS
CLASS_DECLARATION(vxSaveChainA, vxSaveChainB)
END_CLASS
CLASS_DECLARATION(vxSaveChainB, vxSaveChainC)
END_CLASS
CLASS_DECLARATION(vxSaveChainC, vxSaveChainD)
END_CLASS

namespace {

// Gives each test one in-memory file to write into and two views of the result: the raw bytes and
// a reader over them. Both stop at the current write position, so after a rewind and a shorter
// write the older bytes beyond it stay out of sight.
class SaveGameTest : public GameSystemTest {
protected:
    // Must be declared before the file below. Members are initialised in declaration order, and
    // the file takes this vector's data pointer. Resizing the vector would leave the file pointing
    // at freed memory.
    std::vector<char> buffer = std::vector<char>(4096);
    vxFile_Memory out{"save", buffer.data(), 4096};

    std::vector<unsigned char> Written() {
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell());
    }
    // A reader over what was written so far.
    vxFile_Memory In() { return vxFile_Memory("save", static_cast<const char*>(buffer.data()), out.Tell()); }
};

// The little-endian bytes of a 32-bit value, built without the file code.
std::vector<unsigned char> Le32(uint32_t v) {
    // The lowest byte goes first, and each cast keeps the low 8 bits of the shifted value:
    // 0x01020304 becomes 04 03 02 01.
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}
void Append(std::vector<unsigned char>& to, const std::vector<unsigned char>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// The expected bytes of a stream, built value by value without the file code.
struct vxExpectedBytes {
    std::vector<unsigned char> bytes;
    vxExpectedBytes& Int(int v) {
        // The cast wraps modulo 2^32, which gives negative numbers their two's complement bytes:
        // -2 becomes fe ff ff ff.
        Append(bytes, Le32(static_cast<uint32_t>(v)));
        return *this;
    }
    vxExpectedBytes& Float(float f) {
        uint32_t bits;
        // Copies the bit pattern, where a numeric cast would convert the value. 1.0f is 0x3f800000
        // and is stored as 00 00 80 3f; negative zero and NaN payloads keep their bits too.
        memcpy(&bits, &f, 4);
        Append(bytes, Le32(bits));
        return *this;
    }
    // Takes an int but stores its low 16 bits, low byte first: 1234 is 0x04d2 and becomes d2 04.
    vxExpectedBytes& Short(int v) {
        Append(bytes, {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
        return *this;
    }
    vxExpectedBytes& Bool(bool b) {
        bytes.push_back(b ? 1 : 0);
        return *this;
    }
    // A 32-bit length and then the characters, with no terminating zero. "door" takes 4 + 4 = 8
    // bytes, and an empty string is just four zero bytes.
    vxExpectedBytes& String(const std::string& text) {
        Int(static_cast<int>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
};

TEST_F(SaveGameTest, WritesLittleEndianValuesAndTheObjectTable) {
    vxTestA a;
    vxTestC c;
    {
        // The inner block ends the writer's life before the bytes are examined. Finish is not
        // called, so the objects' own data does not follow the values written here.
        vxSaveGame savefile(&out);
        savefile.AddObject(&a);
        savefile.AddObject(&c);
        // Adding an object again must not give it a second entry. The table below still counts 2,
        // with a at index 1 and c at index 2, because index 0 stands for no object.
        savefile.AddObject(&a);
        savefile.WriteObjectTable();
        savefile.WriteObject(&c);
        savefile.WriteObject(nullptr);
        savefile.WriteInt(-2);
        savefile.WriteFloat(1.0f);
        savefile.WriteBool(true);
        savefile.WriteString("");
        savefile.WriteVec3(vxVec3(0, 0, -1));
    }
    // In order: the count 2, the two class names with their lengths, index 2 for c, index 0 for
    // null, -2, 1.0f, one byte for true, the empty string's length, and three floats. That is 4 +
    // 11 + 11 + 4 + 4 + 4 + 4 + 1 + 4 + 12 = 59 bytes.
    const std::vector<unsigned char> expected = {
        2,    0,    0,   0,   7,   0,   0, 0, 'v', 'x', 'T', 'e', 's', 't', 'A',  7,    0,    0,    0,   'v',
        'x',  'T',  'e', 's', 't', 'C', 2, 0, 0,   0,   0,   0,   0,   0,   0xfe, 0xff, 0xff, 0xff, 0,   0,
        0x80, 0x3f, 1,   0,   0,   0,   0, 0, 0,   0,   0,   0,   0,   0,   0,    0,    0,    0x80, 0xbf};
    EXPECT_EQ(Written(), expected);

    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    // Has to come before the other reads. It consumes the table at the front of the stream and
    // makes the objects that the stored indices refer to.
    restore.CreateObjects();
    vxClass* obj = nullptr;
    restore.ReadObject(obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->ClassName(), "vxTestC");
    // obj still points at the restored vxTestC here, so a stored index of 0 must actively set the
    // pointer back to null.
    restore.ReadObject(obj);
    EXPECT_EQ(obj, nullptr);
    int i;
    float f;
    bool b;
    // Starts with text in it, so that reading the empty string has to replace the old contents to
    // pass.
    vxStr s("old");
    vxVec3 v;
    restore.ReadInt(i);
    restore.ReadFloat(f);
    restore.ReadBool(b);
    restore.ReadString(s);
    restore.ReadVec3(v);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(b);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(v.z, -1.0f);
    // Everything written has been consumed by now, so a further int finds no bytes left.
    EXPECT_EQ(ErrorOf([&] { restore.ReadInt(i); }), "vxRestoreGame: the save game ends early");
    EXPECT_EQ(restore.NumObjects(), 0);  // the error destroyed what the load made
}

// Vectors and matrices are taken whole: one cut short anywhere ends the load, as a number does.
TEST_F(SaveGameTest, AVectorOrMatrixCutShortEndsTheLoad) {
    // The three lengths are chosen around the sizes read: 0 leaves nothing for either type, 2
    // stops inside a vector of 3, and 8 is enough for the vector but one short of a matrix of 9.
    const int storedFloats[] = {0, 2, 8};
    for (int stored : storedFloats) {
        out.Rewind();
        {
            vxSaveGame savefile(&out);
            // Stands in for an object table with no entries, so CreateObjects succeeds and leaves
            // the reader at the first float.
            savefile.WriteInt(0);
            for (int i = 0; i < stored; i++) {
                savefile.WriteFloat(1.0f);
            }
        }
        const std::string cut = std::to_string(stored) + " floats";
        vxFile_Memory vecIn = In();
        vxRestoreGame vecRestore(&vecIn);
        vecRestore.CreateObjects();
        // Holds 5 beforehand, so finding 1, 1, 1 afterwards proves that the values came from the
        // stream.
        vxVec3 v(5.0f, 5.0f, 5.0f);
        if (stored >= 3) {
            vecRestore.ReadVec3(v);
            EXPECT_EQ(v, vxVec3(1.0f, 1.0f, 1.0f)) << cut;
        } else {
            EXPECT_EQ(ErrorOf([&] { vecRestore.ReadVec3(v); }), "vxRestoreGame: the save game ends early") << cut;
        }
        // A second reader from the start of the same bytes. Going on with the first would fail
        // merely because the vector had already used three of the floats.
        vxFile_Memory matIn = In();
        vxRestoreGame matRestore(&matIn);
        matRestore.CreateObjects();
        vxMat3 m;
        EXPECT_EQ(ErrorOf([&] { matRestore.ReadMat3(m); }), "vxRestoreGame: the save game ends early") << cut;
    }
}

TEST_F(SaveGameTest, RefusesUnknownClassesAndBadIndices) {
    {
        vxSaveGame savefile(&out);
        // Builds the object table by hand, a count followed by class names, because a name that no
        // class has cannot come from AddObject.
        savefile.WriteInt(1);
        savefile.WriteString("vxNoSuchClass");
    }
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    EXPECT_EQ(ErrorOf([&] { restore.CreateObjects(); }), "vxRestoreGame::CreateObjects: Unknown class 'vxNoSuchClass'");

    // An abstract class after a good one: the one made is destroyed with the error.
    out.Rewind();
    {
        vxSaveGame savefile(&out);
        savefile.WriteInt(2);
        savefile.WriteString("vxTestA");
        savefile.WriteString("vxTestAbstract");
    }
    // Taken before the load starts. The load makes a vxTestA and then fails on the second name, so
    // an unchanged count afterwards shows that the first object was destroyed and not just dropped
    // from the list.
    const int before = vxClass::GetTrackedObjects();
    vxFile_Memory again = In();
    vxRestoreGame abstract(&again);
    EXPECT_EQ(ErrorOf([&] { abstract.CreateObjects(); }), "Cannot instanciate abstract class vxTestAbstract.");
    EXPECT_EQ(abstract.NumObjects(), 0);
    EXPECT_EQ(vxClass::GetTrackedObjects(), before);
}

TEST_F(SaveGameTest, RecordsHaveTheirFixedSizesAndOrder) {
    vxUsercmd cmd{};
    cmd.gameFrame = 0x01020304;
    cmd.forwardMove = -127;
    cmd.angles[1] = -2;
    cmd.impulse = -5;
    cmd.sequence = 7;
    vxTraceModel trm;
    trm.SetupBox(8.0f);
    vxWinding winding;
    winding.AddPoint(vxVec5(1, 2, 3, 0.5f, 0.25f));
    renderView_t view{};
    view.viewAxis.Identity();
    view.time = 99;
    renderEntity_t renderEntity{};
    renderLight_t renderLight{};
    soundReference_t soundRef{};
    vxTraceResult trace{};
    // Pairs one write call with the number of bytes it must produce. Null references take four
    // bytes. A winding is a 4-byte count plus 20 bytes for each point of five floats, so one point
    // makes 24.
    struct Case {
        const char* name;
        std::function<void(vxSaveGame&)> write;
        int size;
    };
    const Case cases[] = {
        {"user command", [&](vxSaveGame& s) { s.WriteUserCmd(cmd); }, 32},
        {"trace model", [&](vxSaveGame& s) { s.WriteTraceModel(trm); }, TRACE_MODEL_SAVE_SIZE},
        {"winding", [&](vxSaveGame& s) { s.WriteWinding(winding); }, 4 + 20},
        {"render view", [&](vxSaveGame& s) { s.WriteRenderView(view); }, 20 + 8 + 12 + 36 + 1 + 4 + 48},
        {"angles", [&](vxSaveGame& s) { s.WriteAngles(vxAngles(1, 2, 3)); }, 12},
        {"vec6", [&](vxSaveGame& s) { s.WriteVec6(vxVec6(1, 2, 3, 4, 5, 6)); }, 24},
        {"no dictionary", [&](vxSaveGame& s) { s.WriteDict(nullptr); }, 4},
        {"no declaration", [&](vxSaveGame& s) { s.WriteSkin(nullptr); }, 4},
        {"no gui", [&](vxSaveGame& s) { s.WriteUserInterface(nullptr, true); }, 4},
        {"no emitter", [&](vxSaveGame& s) { s.WriteSoundEmitter(nullptr); }, 4},
        {"render entity", [&](vxSaveGame& s) { s.WriteRenderEntity(renderEntity); }, 188},
        {"render light", [&](vxSaveGame& s) { s.WriteRenderLight(renderLight); }, 204},
        {"sound reference", [&](vxSaveGame& s) { s.WriteSoundReference(soundRef); }, 53},
        {"contact", [&](vxSaveGame& s) { s.WriteContactInfo(trace.c); }, 56},
        {"trace result", [&](vxSaveGame& s) { s.WriteTraceResult(trace); }, 108},
    };
    for (const Case& c : cases) {
        // The file is not rewound between cases, so each size is the distance the position moved.
        // The records pile up in the fixture's buffer and must together fit its 4096 bytes; a new
        // case has to leave room for the rest.
        const int start = out.Tell();
        vxSaveGame savefile(&out);
        c.write(savefile);
        EXPECT_EQ(out.Tell() - start, c.size) << c.name;
    }

    // The user command field by field, signed bytes as stored.
    out.Rewind();
    {
        vxSaveGame savefile(&out);
        savefile.WriteUserCmd(cmd);
    }
    std::vector<unsigned char> expected;
    Append(expected, Le32(0x01020304));
    Append(expected, Le32(0));
    Append(expected, Le32(0));
    // The 16 bytes between the leading three ints and the sequence. forwardMove is one signed
    // byte, so -127 is 0x81; angles[1] is a 16-bit value, so -2 is fe ff; impulse is one byte
    // again, and -5 is 0xfb.
    Append(expected, {0, 0x81, 0, 0, 0, 0, 0xfe, 0xff, 0, 0, 0, 0, 0, 0, 0xfb, 0});
    Append(expected, Le32(7));
    EXPECT_EQ(Written(), expected);
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    vxUsercmd back{};
    // No object table was written this time, so CreateObjects is left out and the first byte read
    // belongs to the command.
    restore.ReadUserCmd(back);
    EXPECT_EQ(back.forwardMove, -127);
    EXPECT_EQ(back.angles[1], -2);
    EXPECT_EQ(back.impulse, -5);
    EXPECT_EQ(back.sequence, 7);
}

// Every number of the render entity's and the sound reference's records stored in its place,
// little-endian, and read back into records that held other values; the floats include a
// negative zero and a NaN with a payload, whose bits must come through unchanged.
TEST_F(SaveGameTest, RenderEntityAndSoundReferenceFieldsKeepTheirPlacesAndBits) {
    const float negativeZero = -0.0f;
    float payloadNaN;
    const uint32_t nanBits = 0x7fc01234u;
    // Sets the exact bits through memcpy. An ordinary NaN constant would not let the test choose
    // the payload 0x1234 that has to survive.
    memcpy(&payloadNaN, &nanBits, sizeof(payloadNaN));
    // Each float of the record its own value.
    float next = 0.5f;
    // Yields 1.75, 3.0, 4.25 and so on, which floats hold exactly. C++ does not fix the order in
    // which the arguments of one call are evaluated, so the expected bytes below are taken from
    // the filled fields and not from this sequence.
    auto distinct = [&next] { return next += 1.25f; };

    renderEntity_t ent{};
    ent.entityNum = 0x01020304;
    ent.bodyId = -7;
    ent.bounds[0] = vxVec3(negativeZero, distinct(), distinct());
    ent.bounds[1] = vxVec3(distinct(), payloadNaN, distinct());
    ent.suppressSurfaceInViewId = 11;
    ent.suppressShadowInViewId = -12;
    ent.suppressShadowInLightId = 0x7fffffff;
    ent.allowSurfaceInViewId = 14;
    ent.origin = vxVec3(distinct(), distinct(), distinct());
    for (int i = 0; i < 9; i++) {
        ent.axis.ToFloatPtr()[i] = distinct();
    }
    for (float& parm : ent.shaderParms) {
        parm = distinct();
    }
    ent.modelDepthHack = distinct();
    // Of the four neighbouring flags, this one and noDynamicInteractions are set while noShadow
    // and weaponDepthHack stay false. The stored pattern 1 0 1 0 changes if two neighbours trade
    // places.
    ent.noSelfShadow = true;
    ent.noDynamicInteractions = true;
    ent.forceUpdate = 0x00ff00ff;

    soundReference_t sound{};
    sound.origin = vxVec3(distinct(), distinct(), distinct());
    sound.listenerId = 0x0a0b0c0d;
    sound.diversity = distinct();
    sound.waitfortrigger = true;
    sound.parms.minDistance = distinct();
    sound.parms.maxDistance = distinct();
    sound.parms.volume = distinct();
    sound.parms.shakes = distinct();
    sound.parms.soundShaderFlags = 0x40000001;
    sound.parms.soundClass = 3;
    {
        vxSaveGame savefile(&out);
        savefile.WriteRenderEntity(ent);
        savefile.WriteSoundReference(sound);
    }

    vxExpectedBytes expected;
    // The empty string is the model's name: a pointer left null is stored as an empty name or, for
    // a sound emitter, as index 0.
    expected.String("").Int(ent.entityNum).Int(ent.bodyId);
    for (int i = 0; i < 6; i++) {
        expected.Float(ent.bounds[i / 3][i % 3]);
    }
    expected.Int(11).Int(-12).Int(0x7fffffff).Int(14);
    expected.Float(ent.origin.x).Float(ent.origin.y).Float(ent.origin.z);
    for (int i = 0; i < 9; i++) {
        expected.Float(ent.axis.ToFloatPtr()[i]);
    }
    expected.String("").String("").String("").Int(0);
    for (float parm : ent.shaderParms) {
        expected.Float(parm);
    }
    expected.String("").String("").String("");
    expected.Float(ent.modelDepthHack).Bool(true).Bool(false).Bool(true).Bool(false).Int(0x00ff00ff);
    // The int 0 opens the sound reference's record, right after the entity's with nothing between
    // them. It is the index of the missing emitter.
    expected.Int(0).Float(sound.origin.x).Float(sound.origin.y).Float(sound.origin.z).Int(0x0a0b0c0d);
    expected.String("").Float(sound.diversity).Bool(true);
    expected.Float(sound.parms.minDistance).Float(sound.parms.maxDistance).Float(sound.parms.volume);
    expected.Float(sound.parms.shakes).Int(0x40000001).Int(3);
    // Stops the test if the layout is wrong, since reading misplaced bytes back would only add
    // misleading failures.
    ASSERT_EQ(Written(), expected.bytes);

    renderEntity_t entBack;
    // Fills the target with 0x5a so that a field the reader forgets keeps a visibly wrong value,
    // and pointers start out non-null. The reader may therefore not follow or free what the record
    // held before.
    memset(&entBack, 0x5a, sizeof(entBack));
    soundReference_t soundBack;
    memset(&soundBack, 0x5a, sizeof(soundBack));
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    restore.ReadRenderEntity(entBack);
    restore.ReadSoundReference(soundBack);
    // The two reads must use up exactly what the two writes produced, neither leaving bytes nor
    // running past them.
    EXPECT_EQ(in.Tell(), out.Tell());
    EXPECT_EQ(entBack.entityNum, ent.entityNum);
    EXPECT_EQ(entBack.bodyId, ent.bodyId);
    // Compared as bytes on purpose. With ==, the NaN would differ even from itself, and a negative
    // zero that had turned positive would go unnoticed.
    EXPECT_EQ(memcmp(&entBack.bounds, &ent.bounds, sizeof(ent.bounds)), 0);
    EXPECT_EQ(entBack.suppressSurfaceInViewId, 11);
    EXPECT_EQ(entBack.suppressShadowInViewId, -12);
    EXPECT_EQ(entBack.suppressShadowInLightId, 0x7fffffff);
    EXPECT_EQ(entBack.allowSurfaceInViewId, 14);
    EXPECT_EQ(memcmp(&entBack.origin, &ent.origin, sizeof(ent.origin)), 0);
    EXPECT_EQ(memcmp(&entBack.axis, &ent.axis, sizeof(ent.axis)), 0);
    EXPECT_EQ(memcmp(entBack.shaderParms, ent.shaderParms, sizeof(ent.shaderParms)), 0);
    EXPECT_EQ(entBack.hModel, nullptr);
    EXPECT_EQ(entBack.customShader, nullptr);
    EXPECT_EQ(entBack.referenceSound, nullptr);
    EXPECT_EQ(entBack.gui[2], nullptr);
    // The callback and the joints have no bytes in the stream, so the reader has to clear them
    // itself; otherwise the 0x5a filler would remain as wild pointers and a false count.
    EXPECT_EQ(entBack.callback, nullptr);
    EXPECT_EQ(entBack.joints, nullptr);
    EXPECT_EQ(entBack.numJoints, 0);
    EXPECT_EQ(entBack.modelDepthHack, ent.modelDepthHack);
    EXPECT_TRUE(entBack.noSelfShadow);
    EXPECT_FALSE(entBack.noShadow);
    EXPECT_TRUE(entBack.noDynamicInteractions);
    EXPECT_FALSE(entBack.weaponDepthHack);
    EXPECT_EQ(entBack.forceUpdate, 0x00ff00ff);
    EXPECT_EQ(soundBack.referenceSound, nullptr);
    EXPECT_EQ(memcmp(&soundBack.origin, &sound.origin, sizeof(sound.origin)), 0);
    EXPECT_EQ(soundBack.listenerId, 0x0a0b0c0d);
    EXPECT_EQ(soundBack.shader, nullptr);
    EXPECT_EQ(soundBack.diversity, sound.diversity);
    EXPECT_TRUE(soundBack.waitfortrigger);
    EXPECT_EQ(memcmp(&soundBack.parms, &sound.parms, sizeof(sound.parms)), 0);
}

TEST_F(SaveGameTest, DictionariesAndWindingsComeBack) {
    vxDict dict;
    dict.Set("name", "door");
    dict.Set("speed", "");
    vxWinding winding;
    winding.AddPoint(vxVec5(1, 2, 3, 0.5f, 0.25f));
    winding.AddPoint(vxVec5(-4, 5, 6, 1, 0));
    {
        vxSaveGame savefile(&out);
        savefile.WriteDict(&dict);
        savefile.WriteDict(nullptr);
        // Written by hand as a pair count of zero. It must mean something different from the null
        // dictionary just before it: null leaves the target alone, while a count of zero empties
        // it.
        savefile.WriteInt(0);  // an empty dictionary
        savefile.WriteWinding(winding);
    }
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    vxDict back;
    // A leftover pair that the first read must remove. The count of 2 below would be 3 if the
    // restored pairs were merged into the old ones.
    back.Set("old", "1");
    restore.ReadDict(back);
    EXPECT_EQ(back.GetNumKeyVals(), 2);
    EXPECT_STREQ(back.GetString("name"), "door");
    restore.ReadDict(back);  // none: unchanged
    EXPECT_EQ(back.GetNumKeyVals(), 2);
    restore.ReadDict(back);  // empty: cleared
    EXPECT_EQ(back.GetNumKeyVals(), 0);
    vxWinding w;
    restore.ReadWinding(w);
    ASSERT_EQ(w.GetNumPoints(), 2);
    EXPECT_EQ(w[1][0], -4.0f);
    // The fifth float of the first point, which shows that the values after x, y and z are stored
    // too.
    EXPECT_EQ(w[0][4], 0.25f);
}

// A dictionary is its pair count, then each key and value as a string; a value too long for
// the reader's own buffer comes back whole, and one cut short is a damaged save.
TEST_F(SaveGameTest, DictionaryBytesAreCountThenStringsAndLongValuesComeBack) {
    const std::string longValue(300, 'v');
    vxDict dict;
    dict.Set("model", "");
    dict.Set("gui", longValue.c_str());
    {
        vxSaveGame savefile(&out);
        savefile.WriteDict(&dict);
        // Four more bytes after the dictionary. The shortened file below has to take them into
        // account.
        savefile.WriteString("");
    }
    EXPECT_EQ(Written(),
              vxExpectedBytes().Int(2).String("model").String("").String("gui").String(longValue).String("").bytes);
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    vxDict back;
    restore.ReadDict(back);
    ASSERT_EQ(back.GetNumKeyVals(), 2);
    EXPECT_STREQ(back.GetKeyVal(0)->GetKey().c_str(), "model");
    // The default "x" tells a missing key from one with an empty value: only a key that was
    // restored can answer "".
    EXPECT_STREQ(back.GetString("model", "x"), "");
    EXPECT_EQ(std::string(back.GetString("gui")), longValue);

    // The long value ends 100 bytes early.
    vxFile_Memory cut("save", static_cast<const char*>(buffer.data()), out.Tell() - 104);
    vxRestoreGame damaged(&cut);
    vxDict none;
    EXPECT_EQ(ErrorOf([&] { damaged.ReadDict(none); }), "vxRestoreGame::ReadString: invalid length");
}

// A saved dictionary holds each key once, but a damaged one may not: a restore answers as the
// pairs set one by one into an empty dictionary would (a repeated key keeps its first place and
// spelling and takes the last value, an empty key is dropped), whatever the dictionary held.
TEST_F(SaveGameTest, RestoredDictionariesMatchTheirPairsSetInOrder) {
    using vxPairs = std::vector<std::pair<std::string, std::string>>;
    const std::string longKey(300, 'k');
    const std::string longValue(700, 'v');
    // Holds the pairs as they stand in the stream and the pairs that must come out. Both are
    // written out by hand, so the result is checked against fixed answers as well as against a
    // dictionary filled through Set.
    struct Case {
        const char* name;
        vxPairs saved;
        vxPairs expected;
    };
    const Case cases[] = {
        {"distinct",
         {{"classname", "func_static"}, {"origin", "1 2 3"}},
         {{"classname", "func_static"}, {"origin", "1 2 3"}}},
        {"empty values", {{"model", ""}, {"gui", ""}}, {{"model", ""}, {"gui", ""}}},
        {"long key and value", {{longKey, longValue}, {"b", "c"}}, {{longKey, longValue}, {"b", "c"}}},
        {"repeated key", {{"name", "a"}, {"x", "1"}, {"name", "b"}}, {{"name", "b"}, {"x", "1"}}},
        {"repeated in another case", {{"Sound_Shader", "a"}, {"SOUND_SHADER", "b"}}, {{"Sound_Shader", "b"}}},
        {"empty key", {{"", "lost"}, {"kept", "1"}}, {{"kept", "1"}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        vxExpectedBytes save;
        // Counts the pairs in the stream, including repeated and empty keys. The "repeated key"
        // case stores 3 although 2 pairs come back.
        save.Int(static_cast<int>(c.saved.size()));
        vxDict reference;
        for (const auto& pair : c.saved) {
            save.String(pair.first).String(pair.second);
            reference.Set(pair.first.c_str(), pair.second.c_str());
        }
        vxFile_Memory in("save", reinterpret_cast<const char*>(save.bytes.data()), static_cast<int>(save.bytes.size()));
        vxRestoreGame restore(&in);
        vxDict back;
        // Some cases also contain "name" and none contains "stale". Old contents may therefore
        // neither lend a restored key their place or value nor remain beside the new pairs.
        back.Set("name", "old");
        back.Set("stale", "1");
        restore.ReadDict(back);
        ASSERT_EQ(back.GetNumKeyVals(), static_cast<int>(c.expected.size())) << c.name;
        ASSERT_EQ(reference.GetNumKeyVals(), back.GetNumKeyVals()) << c.name;
        for (int i = 0; i < back.GetNumKeyVals(); i++) {
            const vxKeyValue* kv = back.GetKeyVal(i);
            EXPECT_EQ(std::string(kv->GetKey().c_str()), c.expected[i].first) << c.name << " pair " << i;
            EXPECT_EQ(std::string(kv->GetValue().c_str()), c.expected[i].second) << c.name << " pair " << i;
            // The dictionary filled through Set must agree pair by pair, in the same positions, so
            // a faster way of restoring may not change the order.
            EXPECT_TRUE(*kv == *reference.GetKeyVal(i)) << c.name << " pair " << i;
            // The key index finds every pair where it stands.
            EXPECT_EQ(back.FindKeyIndex(c.expected[i].first.c_str()), i) << c.name << " pair " << i;
        }
        EXPECT_EQ(back.FindKey("stale"), nullptr) << c.name;
        // Also compares the two dictionaries as wholes; a restored one may not have a different
        // checksum from one filled by Set.
        EXPECT_EQ(back.Checksum(), reference.Checksum()) << c.name;
    }
}

// A string cut short is the same damage on either side of the reader's own 256-byte buffer,
// and whole it comes back as written.
// A dictionary cut anywhere is a damaged save: inside a text its length is wrong, between a text
// and the next length the file ends early.
TEST_F(SaveGameTest, ADictionaryCutAnywhereEndsTheLoad) {
    vxDict dict;
    dict.Set("classname", "func_static");
    dict.Set("origin", "1 2 3");
    {
        vxSaveGame savefile(&out);
        savefile.WriteDict(&dict);
    }
    const int whole = out.Tell();
    // The count, then "classname" (4 + 9) and the length of "func_static".
    const int afterKey = 4 + 4 + 9;
    // Tries every shorter length, from an empty file to one byte missing. The whole is 4 + 13 + 15
    // + 10 + 9 = 51 bytes, so the cuts run from 0 to 50.
    for (int cut = 0; cut < whole; cut++) {
        vxFile_Memory in("save", static_cast<const char*>(buffer.data()), cut);
        vxRestoreGame restore(&in);
        vxDict back;
        const std::string error = ErrorOf([&] { restore.ReadDict(back); });
        // Cut at 11: the count, the key's length 9 and three of its letters. The length promises
        // more than the file holds.
        if (cut == 4 + 4 + 3) {
            EXPECT_EQ(error, "vxRestoreGame::ReadString: invalid length");
        } else if (cut == afterKey || cut == afterKey + 2) {
            EXPECT_EQ(error, "vxRestoreGame: the save game ends early");
        } else {
            EXPECT_NE(error, "") << cut;
        }
    }
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    vxDict back;
    restore.ReadDict(back);
    EXPECT_STREQ(back.GetString("classname"), "func_static");
    EXPECT_STREQ(back.GetString("origin"), "1 2 3");
}

TEST_F(SaveGameTest, ACutStringOfAnyLengthIsAnInvalidLength) {
    // 255 and 256 lie on either side of the reader's buffer limit, 300 is well past it, and 1 and
    // 5 are short strings.
    for (int length : {1, 5, 255, 256, 300}) {
        SCOPED_TRACE(length);
        const std::string text(static_cast<size_t>(length), 's');
        out.Rewind();
        {
            vxSaveGame savefile(&out);
            savefile.WriteString(text.c_str());
        }
        vxFile_Memory whole("save", static_cast<const char*>(buffer.data()), out.Tell());
        vxRestoreGame complete(&whole);
        vxStr back;
        complete.ReadString(back);
        EXPECT_EQ(std::string(back.c_str()), text);
        // Drops the last character while the stored length stays the same. For length 1 this
        // leaves the four length bytes and no text.
        vxFile_Memory cut("save", static_cast<const char*>(buffer.data()), out.Tell() - 1);
        vxRestoreGame damaged(&cut);
        EXPECT_EQ(ErrorOf([&] { damaged.ReadString(back); }), "vxRestoreGame::ReadString: invalid length");
    }
}

TEST_F(SaveGameTest, InflatedCountsAreDamagedSaves) {
    // One damaged number at the front of the stream, the read that meets it, and the message
    // expected. Most messages repeat the number, which shows that the count itself was refused and
    // not some later read.
    struct Case {
        const char* name;
        int count;
        std::function<void(vxRestoreGame&)> read;
        std::string error;
    };
    vxFixedWinding fixed;
    const Case cases[] = {
        {"string", 100000,
         [](vxRestoreGame& r) {
             vxStr s;
             r.ReadString(s);
         },
         "vxRestoreGame::ReadString: invalid length"},
        {"negative string", -1,
         [](vxRestoreGame& r) {
             vxStr s;
             r.ReadString(s);
         },
         "vxRestoreGame::ReadString: invalid length"},
        {"dictionary", 100000,
         [](vxRestoreGame& r) {
             vxDict d;
             r.ReadDict(d);
         },
         "vxRestoreGame::ReadDict: invalid pair count 100000"},
        {"winding", 100000,
         [](vxRestoreGame& r) {
             vxWinding w;
             r.ReadWinding(w);
         },
         "vxRestoreGame::ReadWinding: invalid point count 100000"},
        {"fixed winding", 65, [&](vxRestoreGame& r) { r.ReadWinding(fixed); },
         "vxRestoreGame::ReadWinding: invalid point count 65"},
        {"objects", 100000, [](vxRestoreGame& r) { r.CreateObjects(); },
         "vxRestoreGame::CreateObjects: invalid object count 100000"},
        {"emitter", 3,
         [](vxRestoreGame& r) {
             vxSoundEmitter* e;
             r.ReadSoundEmitter(e);
         },
         "vxRestoreGame::ReadSoundEmitter: invalid emitter index 3"},
    };
    for (const Case& c : cases) {
        out.Rewind();
        {
            vxSaveGame savefile(&out);
            savefile.WriteInt(c.count);
            // Room for the fixed winding's points, so that only its capacity refuses them.
            std::vector<char> filler(65 * 20);
            savefile.Write(filler.data(), static_cast<int>(filler.size()));
        }
        vxFile_Memory in = In();
        vxRestoreGame restore(&in);
        EXPECT_EQ(ErrorOf([&] { c.read(restore); }), c.error) << c.name;
    }
}

TEST_F(SaveGameTest, ClassChainsRunEachDeclaredFunctionOnceRootFirst) {
    vxSaveChainB b;
    vxSaveChainD d;
    saveChainLog.clear();
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(&b);
        savefile.AddObject(&d);
        savefile.WriteObjectTable();
        // Runs the objects' Save functions in table order and then empties the list. It must
        // follow WriteObjectTable, because the reader expects the class names before the data.
        savefile.Finish();
        EXPECT_EQ(savefile.NumObjects(), 0);
    }
    // The first "A;" comes from b, whose own class adds nothing; "A;C;D;" comes from d.
    EXPECT_EQ(saveChainLog, "A;A;C;D;");

    saveChainLog.clear();
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    // Three for two saved objects, because slot 0 is the null object.
    ASSERT_EQ(restore.NumObjects(), 3);
    // A separate step after CreateObjects: the objects exist before their data is read, so one may
    // refer to another that comes later in the table.
    restore.RestoreObjects();
    EXPECT_EQ(saveChainLog, "a1;a1;c3;d4;");
    restore.DeleteObjects();
    EXPECT_EQ(restore.NumObjects(), 0);
}

TEST_F(SaveGameTest, AStreamDestroyedWithoutFinishWritesNothingMore) {
    vxSaveChainA a;
    saveChainLog.clear();
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(&a);
        savefile.WriteObjectTable();
    }
    EXPECT_EQ(saveChainLog, "");
    // The table alone: its count, one name length and the 12 letters of "vxSaveChainA". The int
    // that the object's Save would have added is absent.
    EXPECT_EQ(out.Tell(), 4 + 4 + 12);
}

TEST_F(SaveGameTest, AnObjectOutsideTheTableIsWrittenAsNoneWithAWarning) {
    vxTestA a;
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        savefile.WriteObject(&a);
    }
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxSaveGame::WriteObject - WriteObject FindIndex failed (vxTestA)");
    // Four zero bytes for the empty table's count and four for the index. The unknown object is
    // stored just like a null pointer, so the stream stays readable.
    EXPECT_EQ(Written(), std::vector<unsigned char>(8, 0));
}

TEST_F(SaveGameTest, AGuiTheManagerCannotGiveEndsTheLoadNamingIt) {
    vxScopedGlobal<vxUserInterfaceManager> noGuis(userInterfaceManager, nullptr);
    {
        vxSaveGame savefile(&out);
        savefile.WriteString("guis/door.gui");
        savefile.WriteBool(true);
        // Comes after the name and the unique flag, the order in which a GUI is stored. The load
        // must end here, as without the GUI nothing can tell how long its state is.
        savefile.WriteInt(12345);  // the GUI's own state
    }
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    vxUserInterface* gui = nullptr;
    EXPECT_EQ(ErrorOf([&] { restore.ReadUserInterface(gui); }),
              "vxRestoreGame::ReadUserInterface: gui 'guis/door.gui' not found");
    EXPECT_EQ(gui, nullptr);
}

// A GUI whose saved state does not fit ends the load; a unique one was made for the restore alone
// and goes back to the manager, or each refused load kept one until the next map. A shared copy
// is the manager's own and stays.
TEST_F(SaveGameTest, AGuiThatFailsToReadIsReleasedWhenUnique) {
    // Fails the moment its state is read, which is the point where the loader already holds a GUI
    // and has to decide whether to give it back.
    class FailingGui : public vxStateGui {
    public:
        bool ReadFromSaveGame(vxFile*) override { return false; }
    };
    // Finds a GUI for whatever name is asked and notes what is handed back. DeAlloc only records
    // the pointer, because the GUI is a member here and must not be deleted.
    class CountingManager : public vxNullGuiManager {
    public:
        FailingGui gui;
        std::vector<vxUserInterface*> released;
        vxUserInterface* FindGui(const char*, bool, bool, bool) override { return &gui; }
        bool CheckGui(const char*) const override { return true; }
        void DeAlloc(vxUserInterface* g) override { released.push_back(g); }
    } guis;
    vxScopedGlobal<vxUserInterfaceManager> countingGuis(userInterfaceManager, &guis);
    for (const bool unique : {true, false}) {
        // The manager serves both passes, so the unique pass's entry has to go before the shared
        // pass expects an empty list.
        guis.released.clear();
        std::vector<char> bytes(64);
        vxFile_Memory written("save", bytes.data(), 64);
        {
            vxSaveGame savefile(&written);
            savefile.WriteString("guis/pda.gui");
            savefile.WriteBool(unique);
            savefile.WriteInt(12345);
        }
        vxFile_Memory in("save", static_cast<const char*>(bytes.data()), written.Tell());
        vxRestoreGame restore(&in);
        vxUserInterface* gui = nullptr;
        EXPECT_EQ(ErrorOf([&] { restore.ReadUserInterface(gui); }),
                  "vxSaveGame::ReadUserInterface: ui failed to read properly\n");
        // The unique GUI must come back exactly once; a second release would make the list longer
        // and fail too.
        EXPECT_EQ(guis.released, unique ? std::vector<vxUserInterface*>{&guis.gui} : std::vector<vxUserInterface*>{})
            << (unique ? "unique" : "shared");
    }
}

// A GUI keeps its time in its own record; the restore hands the windows the restored state and
// once gave the GUI the load's time too, which no frame of the saved game had given it.
TEST_F(SaveGameTest, ARestoredGuiKeepsItsSavedTime) {
    // Its whole saved state is its time. StateChanged overwrites the time and also records it, so
    // a call with the wrong time shows in two places.
    class TimedGui : public vxStateGui {
    public:
        int time = 0;
        std::vector<int> changes;
        void StateChanged(int t, bool) override {
            time = t;
            changes.push_back(t);
        }
        int GetTime() const override { return time; }
        bool WriteToSaveGame(vxFile* f) const override { return f->WriteInt(time) == 4; }
        bool ReadFromSaveGame(vxFile* f) override { return f->ReadInt(time) == 4; }
    };
    class OneGuiManager : public vxNullGuiManager {
    public:
        TimedGui gui;
        vxUserInterface* FindGui(const char*, bool, bool, bool) override { return &gui; }
        bool CheckGui(const char*) const override { return true; }
    } guis;
    vxScopedGlobal<vxUserInterfaceManager> oneGui(userInterfaceManager, &guis);
    guis.gui.time = 0;  // never activated
    {
        vxSaveGame savefile(&out);
        savefile.WriteUserInterface(&guis.gui, false);
    }
    // Changed after saving, so that three times can be told apart: 0 was saved, 4321 is what the
    // GUI holds now, and 2240 is the game's time during the load. Only 0 may remain.
    guis.gui.time = 4321;
    game.time = 2240;
    vxFile_Memory in = In();
    vxRestoreGame restore(&in);
    vxUserInterface* gui = nullptr;
    restore.ReadUserInterface(gui);
    ASSERT_EQ(gui, &guis.gui);
    EXPECT_EQ(guis.gui.time, 0);
    // One entry with the value 0: the windows were told of the new state once, with the restored
    // time and not the game's.
    EXPECT_EQ(guis.gui.changes, std::vector<int>{0}) << "the windows still take the state";
}

TEST_F(SaveGameTest, AGameWithoutAMapWritesTheHeaderAndTheGameLocalSectionInOrder) {
    // Larger than the fixture's buffer because the entity table alone takes 8 bytes for each
    // possible entity; 4096 bytes would be used up by 512 of them.
    std::vector<char> big(1 << 16);
    vxFile_Memory file("save", big.data(), static_cast<int>(big.size()));
    // Distinct values, so that a field out of its place shows.
    game.cinematicSkipTime = 5;
    game.cinematicStopTime = 6;
    game.cinematicMaxSkipTime = 7;
    game.skipCinematic = true;
    game.gameType = 8;
    game.frameNum = 1;
    game.previousTime = 2;
    game.time = 3;
    game.vacuumAreaNum = 4;
    game.entityDefBits = 9;
    game.localClientNum = 10;
    game.realClientTime = 11;
    game.lastAlertTime = 12;
    game.nextGibTime = 13;
    game.numSecrets = 14;
    game.numSecretsFound = 15;
    game.numMonsters = 16;
    game.numMonstersKilled = 17;
    game.seeDistance = 2.5f;
    game.random.SetSeed(-3);
    game.sessionCommand = "died";
    // The last of the twelve parms. The expected bytes have eleven zeros before it, so a table one
    // entry short or shifted shows.
    game.globalShaderParms[11] = 0.5f;
    game.WriteSaveGame(&file);

    vxExpectedBytes e;
    e.Int(1305).Int(1).String("amigaos4").String("ppc").String("Vorn3 1.5.6").Short(4).Short(1234);
    e.Int(0);                     // no objects
    // Read from the setting and not written as a number, so the test holds whatever skill is in
    // force.
    e.Int(g_skill.GetInteger());  // 1
    e.Int(0).Int(0);              // server info, clients
    // Two ints for every possible entity slot, used or not, so this part has the same size in each
    // save for a given MAX_GENTITIES.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        e.Int(0).Int(-1);  // 5
    }
    e.Int(0).Int(0).Int(0);                   // 6
    e.Int(0).Int(0);                          // 7, 8
    e.Int(0).Bool(false).Bool(false).Int(0);  // 9
    for (int i = 0; i < 11; i++) {
        e.Float(0.0f);  // 10
    }
    e.Float(0.5f);
    e.Int(-3).Int(0).String("died");                // 11 to 13
    e.Int(5).Int(6).Int(7).Bool(false).Bool(true);  // 14
    e.Bool(false).Int(8);                           // 15
    e.Int(1).Int(2).Int(3).Int(4);                  // 16
    e.Int(9).Bool(false).Bool(false).Int(10);       // 17
    e.Int(11).Bool(true).Float(0.1f);               // 18
    e.Int(0).Bool(false);                           // 19
    e.Bool(false).Int(1);                           // 20
    e.Int(0);                                       // 21
    e.Int(0).String("");                            // 22
    e.Int(0).Int(12);                               // 23
    e.Int(0);                                       // 24
    e.Int(-1).Int(-1).Int(-1).Int(-1);              // 25
    e.Float(0.0f).Float(0.0f).Float(-1.0f);         // 26
    e.Bool(false).Int(13);                          // 27
    e.Int(14).Int(15).Int(16).Int(17).Float(2.5f);  // 28
    e.Int(0);                                       // 29
    e.Int(0);                                       // no queued events
    e.Int(0);                                       // no cached trace models
    const std::vector<unsigned char> written(big.begin(), big.begin() + file.Tell());
    // Checked first, so that the loop below cannot index past the end of the expected bytes.
    ASSERT_EQ(written.size(), e.bytes.size());
    for (size_t i = 0; i < written.size(); i++) {
        // Stops at the first byte that differs, since one missing or extra field shifts what
        // follows. The offset can be counted back to a field through the numbered groups above.
        ASSERT_EQ(written[i], e.bytes[i]) << "byte " << i;
    }
}

}  // namespace
