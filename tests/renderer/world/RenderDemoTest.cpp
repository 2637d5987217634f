// Render-demo records of the render world: the stored bytes of each record against bytes built
// by hand, when the world writes them, and playback of good and damaged streams into a world
// loaded with the shipped two rooms (or a 3 x 3 grid where more portals are needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/JointTransform.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclSkin.h"
#include "framework/files/DemoFile.h"
#include "renderer/world/GuiSurfaceList.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderDemoFrame.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

// Little-endian bytes as the demo stores them, built field by field.
struct vxBytesOut {
    std::string s;
    // Shifting an unsigned copy and taking the low byte first gives the same bytes on a host of
    // either byte order, and a negative value comes out in two's complement: I(216) appends d8 00
    // 00 00, and I(-1) appends ff four times.
    vxBytesOut& I(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; i++) {
            s += static_cast<char>((u >> (8 * i)) & 0xff);
        }
        return *this;
    }
    // The bits are copied with memcpy and not converted, so the exact float pattern is compared:
    // F(1.0f) has the bits 0x3f800000 and appends 00 00 80 3f.
    vxBytesOut& F(float f) {
        uint32_t u;
        memcpy(&u, &f, 4);
        return I(static_cast<int32_t>(u));
    }
    // A flag takes a single byte, so the next four-byte field keeps its place only when flags come
    // in groups of four or are padded, as the render view does with two flags and Zeros(2).
    vxBytesOut& B(bool b) {
        s += static_cast<char>(b ? 1 : 0);
        return *this;
    }
    vxBytesOut& V(float x, float y, float z) { return F(x).F(y).F(z); }
    vxBytesOut& Identity() { return V(1, 0, 0).V(0, 1, 0).V(0, 0, 1); }
    // The first use of a string in a demo is -1, its length without a closing zero, then its
    // characters, so "box" takes 4 + 4 + 3 = 11 bytes. A later use of the same string is one word
    // with its number, counted from 0 in the order the strings were first sent, which the tests
    // write as I(n).
    vxBytesOut& NewString(const char* text) {
        I(-1).I(static_cast<int32_t>(strlen(text)));
        s += text;
        return *this;
    }
    vxBytesOut& Zeros(int n) {
        s.append(static_cast<size_t>(n), '\0');
        return *this;
    }
    vxBytesOut& Raw(const std::string& bytes) {
        s += bytes;
        return *this;
    }
};

// The fixed 212 bytes of an entity record with every field zero but the handle and the model flag.
vxBytesOut PlainEntityRecord(int handle, bool hasModel, int numJoints = 0) {
    vxBytesOut b;
    // Offsets in the record count from after the marker 1 and the command 2, which take 8 bytes.
    // The handle is at 0, the model flag at 4, the origin at 64, the axis at 76 and the custom
    // material flag at 112. The tests that patch a single field rely on these places.
    b.I(1).I(2).I(handle).I(hasModel ? 1 : 0).Zeros(32).I(0).I(0).Zeros(16).V(0, 0, 0).Identity();
    // These fields run from offset 112: four words of flags to 128, twelve shader parameters to
    // 176, three GUI flags to 188, and the joint count at 192. The last word ends at 212, where
    // the names begin.
    b.Zeros(16).Zeros(48).Zeros(12).I(0).I(numJoints).I(0).F(0).Zeros(4).I(0);
    return b;
}

// Proc files from the fixture, demos from memory.
class vxDemoAndProcFiles : public vxFileSystemDouble {
public:
    explicit vxDemoAndProcFiles(vxProcFiles& procs) : procs(procs) {}
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        return procs.ReadFile(name, buffer, timestamp);
    }
    void FreeFile(void* buffer) override { procs.FreeFile(buffer); }
    class Out : public vxFile_Memory {
    public:
        explicit Out(std::string& to) : vxFile_Memory("test.demo"), to(to) {}
        // The bytes reach the string only when the file object is destroyed, so a recording can be
        // read back only after its demo is closed. A file that never got a buffer passes an empty
        // literal, since assign must not be given a null pointer.
        ~Out() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        std::string& to;
    };
    // The names are ignored: whatever is opened for writing ends up in the same string, so a new
    // recording replaces the one before.
    vxFile* OpenFileWrite(const char*, const char*) override { return new Out(data); }
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        // Read-only over the bytes: the char* form would make an empty file to write into.
        const char* bytes = data.data();
        return new vxFile_Memory("test.demo", bytes, static_cast<int>(data.size()));
    }
    vxProcFiles& procs;
    // Holds the last finished recording or the stream about to be played. Tests also assign it
    // directly when they open a demo without Play.
    std::string data;
};

// Materials and skins by name, made on first request, as the manager's make-default does.
class vxNamedDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char* name, bool) override {
        // Logs each request, repeated ones too and not just the first that creates the material,
        // so a test can count how often playback looked a name up.
        asked.push_back(name);
        // One name gives one object for the life of this manager, so the tests can compare
        // material pointers to check that a name came back as the same material.
        auto& slot = materials[name];
        if (!slot.object) {
            slot.object.reset(new vxMaterial);
            slot.record.reset(new vxDeclRecordDouble(slot.object.get(), name, DECL_MATERIAL, 0));
        }
        return static_cast<const vxMaterial*>(slot.object.get());
    }
    // Skins have their own map, so a skin and a material may share a name. These requests are not
    // added to asked.
    const vxDeclSkin* FindSkin(const char* name, bool) override {
        auto& slot = skins[name];
        if (!slot.object) {
            slot.object.reset(new vxDeclSkin);
            slot.record.reset(new vxDeclRecordDouble(slot.object.get(), name, DECL_SKIN, 0));
        }
        return static_cast<const vxDeclSkin*>(slot.object.get());
    }
    // The record is built from a plain pointer to the object. Members are destroyed in reverse
    // order, so the record goes before the object it points to.
    struct decl_t {
        std::unique_ptr<vxDecl> object;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, decl_t> materials;
    std::map<std::string, decl_t> skins;
    std::vector<std::string> asked;
};

// Record and Play meet in demoFiles.data: a recording leaves its bytes there and Play puts its
// stream there before opening it. Both work on the same world, so definitions and portal states
// from one call are still present in the next unless a record changes them.
class RenderDemoTest : public RenderDefsFixture {
protected:
    void SetUp() override {
        RenderDefsFixture::SetUp();
        savedCompress = cvarSystem->GetCVarString("com_compressDemos");
        // With compression off the stored bytes are the written bytes, which is what lets the
        // tests compare records byte by byte. TearDown puts the saved value back for other tests.
        cvarSystem->SetCVarString("com_compressDemos", "0");
        // Records carry a model by name, so the box must be known to the model manager for
        // playback to find the same pointer again.
        models.AddModel(box.get());
        // Definitions are recorded only for the world the session holds; with another world there,
        // WriteSeen would write nothing.
        session->rw = world;
    }
    void TearDown() override {
        // The world's entities go while the demo still plays: what the reader made goes with them.
        world->FreeWorld();
        // playing is a member of this fixture, so the session has to let go of it before Stop()
        // runs. A demo that the session opened itself is left for Stop() to end.
        if (session->renderDemoIn == &playing) {
            session->renderDemoIn = nullptr;
        }
        sessionLocal.Stop();
        models.RemoveModel(box.get());
        session->rw = nullptr;
        session->renderDemoOut = nullptr;
        session->renderDemoVersion = 0;
        r_showDemo.SetBool(false);
        playing.Close();
        cvarSystem->SetCVarString("com_compressDemos", savedCompress.c_str());
        RenderDefsFixture::TearDown();
    }

    // What the steps write while recording, after the demo header.
    template <class F>
    std::string Record(F steps) {
        // Each call opens a new demo, so the string numbers start again at 0, while the
        // archivedInDemo flags of the world's definitions carry over from an earlier call.
        vxDemoFile demo;
        EXPECT_TRUE(demo.OpenForWriting("test.demo"));
        // The output is set just while the steps run, so set-up work before or after them leaves
        // no records.
        session->renderDemoOut = &demo;
        steps();
        session->renderDemoOut = nullptr;
        // Closing has to come before data is read, because the memory file hands its bytes over in
        // its destructor.
        demo.Close();
        // The cut leaves the first kind word at position 0. When the steps write nothing, the cut
        // falls exactly at the end and the result is an empty string, not an exception.
        return demoFiles.data.substr(vxDemoFile::HEADER_SIZE + 4);
    }
    // Plays a stream of kind-1 commands as the session frames them (a headerless file reads
    // from its first byte); the error that stopped it, "" when it ran to its end.
    std::string Play(const std::string& body, int version = 2) {
        demoFiles.data = body;
        EXPECT_TRUE(playing.OpenForReading("test.demo"));
        session->renderDemoIn = &playing;
        session->renderDemoVersion = version;
        frames = 0;
        try {
            int kind = 0;
            // ReadInt returns the number of bytes read, so anything but 4 means the data ended. A
            // kind other than 1 also ends the loop without an error, so an empty result does not
            // prove that the whole body was read; tests check the world or frames as well.
            while (playing.ReadInt(kind) == 4 && kind == 1) {
                // ProcessDemoCommand returns true for the command that ends a frame (10) and false
                // for a render view, so frames counts finished frames. After an error it keeps the
                // count reached so far.
                frames += world->ProcessDemoCommand(&playing, &playedView) ? 1 : 0;
            }
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }
    // A view that saw the given definitions, as the view flood leaves its chains.
    void WriteSeen(std::vector<vxRenderEntityLocal*> entities, std::vector<vxRenderLightLocal*> lights) {
        // The view and its chain entries live on this stack frame, so the chains are valid only
        // for the call at the end of this method.
        viewDef_t view = {};
        view.world = world;
        // The vectors get their full size before any entry is linked, since the next pointers
        // point into them and growing the vector later would leave those pointers dangling.
        std::vector<viewEntity_t> ve(entities.size());
        std::vector<viewLight_t> vl(lights.size());
        for (size_t i = 0; i < entities.size(); i++) {
            ve[i] = viewEntity_t{};
            ve[i].entity = entities[i];
            ve[i].next = i + 1 < entities.size() ? &ve[i + 1] : nullptr;
        }
        for (size_t i = 0; i < lights.size(); i++) {
            vl[i] = viewLight_t{};
            vl[i].light = lights[i];
            vl[i].next = i + 1 < lights.size() ? &vl[i + 1] : nullptr;
        }
        // An empty vector has no first element to point at, so an empty list becomes a null chain.
        view.entityChain = ve.empty() ? nullptr : &ve[0];
        view.lightChain = vl.empty() ? nullptr : &vl[0];
        R_WriteDemoDefUpdates(&view);
    }

    // Member order matters here: the two doubles are built before the scoped globals that install
    // them and destroyed after those have put the old globals back. The globals are already
    // replaced when SetUp runs.
    vxDemoAndProcFiles demoFiles{files};
    vxNamedDecls named;
    vxScopedGlobal<vxFileSystem> installDemoFiles{fileSystem, &demoFiles};
    vxScopedGlobal<vxDeclManager> installNamed{declManager, &named};
    // Declared after the installed file system, so it is destroyed while that file system is still
    // in place.
    vxDemoFile playing;
    renderView_t playedView = {};
    int frames = 0;
    std::string savedCompress;
};

TEST_F(RenderDemoTest, RenderViewRecordIs136BytesAndPlaysBackWithoutItsMaterial) {
    renderView_t view = {};
    view.viewId = 7;
    view.x = 1;
    view.y = 2;
    view.width = 300;
    view.height = 200;
    view.fov_x = 90.0f;
    view.fov_y = 73.5f;
    view.viewOrigin = vxVec3(10, -20, 30.5f);
    view.viewAxis.Identity();
    view.cramZNear = true;
    view.forceUpdate = false;
    view.time = 12345;
    for (int i = 0; i < MAX_GLOBAL_SHADER_PARMS; i++) {
        // A different value in each slot shows a shifted or swapped parameter: slot 11 holds 5.5,
        // which is checked again after playback.
        view.shaderParms[i] = 0.5f * i;
    }
    // The view has a material on purpose, to show that its pointer does not reach the demo.
    view.globalMaterial = named.FindMaterial("textures/global", true);
    r_showDemo.SetBool(true);
    const std::string body = Record([&] { world->WriteRenderView(view); });

    vxBytesOut expected;
    // After the 8 bytes of marker and command come five words (20), two angles (28), the origin
    // (40) and the axis (76).
    expected.I(1).I(1).I(7).I(1).I(2).I(300).I(200).F(90.0f).F(73.5f).V(10, -20, 30.5f).Identity();
    // Two one-byte flags and two bytes of padding bring the offset from 76 to 80, where the time
    // is stored. Twelve parameters then run from 84 to 132.
    expected.B(true).B(false).Zeros(2).I(12345);
    for (int i = 0; i < MAX_GLOBAL_SHADER_PARMS; i++) {
        expected.F(0.5f * i);
    }
    // The last word stands in the place of the global material and is zero although the view had
    // one, which is why the played view ends with a null material.
    expected.I(0);
    ASSERT_EQ(body.size(), 8u + 136u);
    EXPECT_EQ(body, expected.s);
    EXPECT_NE(testCommon.printed.find("write DC_RENDERVIEW: 12345\n"), std::string::npos);

    EXPECT_EQ(Play(body), "");
    EXPECT_EQ(frames, 0) << "a render view does not end the frame";
    EXPECT_EQ(playedView.viewId, 7);
    EXPECT_EQ(playedView.height, 200);
    EXPECT_EQ(playedView.viewOrigin, view.viewOrigin);
    EXPECT_TRUE(playedView.cramZNear);
    EXPECT_EQ(playedView.time, 12345);
    EXPECT_EQ(playedView.shaderParms[11], 5.5f);
    EXPECT_EQ(playedView.globalMaterial, nullptr);
    EXPECT_NE(testCommon.printed.find("DC_RENDERVIEW: 12345\n"), std::string::npos);
}

TEST_F(RenderDemoTest, EntityRecordIsTheFixedPartThenTheFlaggedNamesJointsAndGroups) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(1, 2, 3));
    re.entityNum = 5;
    re.bodyId = 6;
    re.bounds = vxBounds(vxVec3(-1, -2, -3), vxVec3(4, 5, 6));
    re.suppressSurfaceInViewId = 11;
    re.allowSurfaceInViewId = 14;
    re.customShader = named.FindMaterial("textures/shared", true);
    // Using one material in two slots makes the record send the same name twice, which shows the
    // string numbering within a single record.
    re.referenceShader = re.customShader;
    re.customSkin = named.FindSkin("skins/red", true);
    re.shaderParms[0] = 0.25f;
    vxUserInterface* someGui = reinterpret_cast<vxUserInterface*>(&re);  // only its presence is stored
    re.gui[1] = someGui;
    vxJointMat joints[2];
    for (int j = 0; j < 2; j++) {
        // The values 0 to 23 run on across both joints, so a wrong joint order or a wrong joint
        // size would show up in the bytes.
        for (int k = 0; k < 12; k++) {
            joints[j].ToFloatPtr()[k] = static_cast<float>(j * 12 + k);
        }
    }
    re.numJoints = 2;
    re.joints = joints;
    re.modelDepthHack = 0.75f;
    re.noShadow = true;
    re.weaponDepthHack = true;
    re.forceUpdate = 1;
    re.timeGroup = 1;
    re.xrayIndex = 2;
    r_showDemo.SetBool(true);
    const std::string body = Record([&] { world->WriteRenderEntity(9, re); });

    vxBytesOut e;
    e.I(1).I(2).I(9).I(1).I(5).I(6).V(-1, -2, -3).V(4, 5, 6).I(0).I(0).I(11).I(0).I(0).I(14);
    // From offset 64: the origin, the axis, three set flags for the two materials and the skin,
    // then one clear flag. The first shader parameter and 44 zero bytes make up the 48 bytes of
    // parameters. Of the three GUI words the middle one is set, for gui[1], and the 2 is the joint
    // count.
    e.V(1, 2, 3).Identity().I(1).I(1).I(1).I(0).F(0.25f).Zeros(44).I(0).I(1).I(0).I(0).I(2).I(0);
    // The second and fourth flag bytes are noShadow and weaponDepthHack; the word after them is
    // forceUpdate.
    e.F(0.75f).B(false).B(true).B(false).B(true).I(1);
    ASSERT_EQ(e.s.size(), 8u + 212u);
    // The material both slots share is sent once, then by its number.
    e.NewString("textures/shared").NewString("skins/red").NewString("box").I(0);
    // The joints follow the names as 24 plain floats, 48 bytes for each joint, with no count of
    // their own: a reader needs numJoints from the fixed part.
    for (int k = 0; k < 24; k++) {
        e.F(static_cast<float>(k));
    }
    // The time group and the x-ray index come last, after the joints, which is where a version 1
    // record simply stops.
    e.I(1).I(2);
    EXPECT_EQ(body, e.s);
    EXPECT_NE(testCommon.printed.find("write DC_UPDATE_ENTITYDEF: 9 = box\n"), std::string::npos);

    // A second entity with the same material and model sends both by their numbers only.
    renderEntity_t other = EntityAt(box.get(), vxVec3(0, 0, 0));
    other.customShader = re.customShader;
    // This recording starts with an empty string table, so the first record spells both names out
    // and the second sends them as 0 and 1.
    const std::string both = Record([&] {
        world->WriteRenderEntity(1, other);
        world->WriteRenderEntity(2, other);
    });
    // The names, then the time group and x-ray index.
    const std::string names = vxBytesOut().NewString("textures/shared").NewString("box").I(0).I(0).s;
    const size_t firstNames = 8 + 212;
    // Traced: the first names start at 220 and take 23 + 11 + 8 = 42 bytes, and the second record
    // adds another 220, so its names start at 482.
    const size_t secondNames = firstNames + names.size() + 8 + 212;
    EXPECT_EQ(both.substr(firstNames, names.size()), names);
    EXPECT_EQ(both.substr(secondNames), vxBytesOut().I(0).I(1).I(0).I(0).s);
}

// A joint count without joints is still a record a reader can follow: the joints come as zeros.
TEST_F(RenderDemoTest, AJointCountWithoutJointsWritesZeroJoints) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(0, 0, 0));
    // joints is left unset while the count says 2. The fixed part still stores that 2, so the
    // record must hold 2 * 48 = 96 bytes of joints or a reader would lose its place.
    re.numJoints = 2;
    const std::string body = Record([&] { world->WriteRenderEntity(1, re); });
    EXPECT_EQ(body.substr(8 + 212), vxBytesOut().NewString("box").Zeros(2 * 48).I(0).I(0).s);
}

TEST_F(RenderDemoTest, LightRecordIsTheFixedPartThenTheFlaggedNames) {
    renderLight_t rl = PointLightAt(vxVec3(100, 200, 300), 250.0f);
    rl.suppressLightInViewId = 3;
    rl.noSpecular = true;
    rl.lightCenter = vxVec3(1, 1, 1);
    rl.end = vxVec3(0, 0, -9);
    rl.prelightModel = box.get();
    rl.lightId = 42;
    rl.shader = named.FindMaterial("lights/round", true);
    rl.shaderParms[2] = 0.75f;
    r_showDemo.SetBool(true);
    const std::string body = Record([&] { world->WriteRenderLight(4, rl); });

    vxBytesOut e;
    // After the handle come the axis, the origin, two view words and four flag bytes, 64 bytes in
    // all. The second flag is noSpecular; the third is set by PointLightAt.
    e.I(1).I(4).I(4).Identity().V(100, 200, 300).I(3).I(0).B(false).B(true).B(true).B(false);
    // The twelve zero words are the four unset vectors between the center and the end point. Then
    // come the model flag, the light id and the material flag, followed by twelve parameters with
    // 0.75 in slot 2 and one last word.
    e.V(250, 250, 250).V(1, 1, 1).Zeros(12 * 4).V(0, 0, -9).I(1).I(42).I(1).Zeros(8).F(0.75f).Zeros(36).I(0);
    ASSERT_EQ(e.s.size(), 8u + 212u);
    // The order of the names is fixed: the prelight model first, then the material.
    e.NewString("box").NewString("lights/round");
    EXPECT_EQ(body, e.s);
    EXPECT_NE(testCommon.printed.find("write DC_UPDATE_LIGHTDEF: 4\n"), std::string::npos);
}

TEST_F(RenderDemoTest, LoadMapRecordKeepsAtMost255CharactersAndAClosingZero) {
    struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {"maps/two_rooms", "maps/two_rooms"},
        {std::string(300, 'x'), std::string(255, 'x')},
    };
    for (const auto& c : cases) {
        // Setting the name directly avoids loading a map, so a name far longer than the record can
        // hold can be tried.
        world->mapFileName = c.name.c_str();
        const std::string body = Record([&] { world->WriteLoadMap(); });
        vxBytesOut e;
        // The name field always takes 256 bytes: 14 characters are followed by 242 zeros, and the
        // cut name of 255 characters by one. With the three words before it the record is 12 + 256
        // = 268 bytes.
        e.I(1).I(6).I(4).I(216).I(208).Raw(c.stored).Zeros(256 - static_cast<int>(c.stored.size()));
        ASSERT_EQ(body.size(), 8u + 268u);
        EXPECT_EQ(body, e.s) << c.name.size();
    }
}

TEST_F(RenderDemoTest, StartingARecordingWritesTheMapAndOnlyTheClosedPortals) {
    ASSERT_EQ("", Load("grid", GridProc(3)));
    ASSERT_GE(world->NumPortals(), 5);
    world->SetPortalState(2, PS_BLOCK_VIEW);
    world->SetPortalState(5, PS_BLOCK_ALL);
    const renderEntity_t re = EntityAt(box.get(), vxVec3(32, 32, 32));
    world->AddEntityDef(&re);
    // The first and last handles are both marked, so clearing the flags at one end of the list
    // alone would fail the check below.
    for (vxRenderEntityLocal* def : {world->entityDefs[0], world->entityDefs[world->entityDefs.Num() - 1]}) {
        def->archivedInDemo = true;
    }
    const renderLight_t rl = PointLightAt(vxVec3(32, 32, 32), 100);
    world->AddLightDef(&rl);
    world->lightDefs[0]->archivedInDemo = true;

    const std::string body = Record([&] { world->StartWritingDemo(session->renderDemoOut); });
    vxBytesOut e;
    // "maps/grid" has 9 characters, so 247 zeros fill the name field.
    e.I(1).I(6).I(4).I(216).I(208).Raw("maps/grid").Zeros(256 - 9);
    // The closed portals follow the map in rising order, each with its number and mask. Open
    // portals get no record, since loading the map leaves them open.
    e.I(1).I(12).I(2).I(PS_BLOCK_VIEW).I(1).I(12).I(5).I(PS_BLOCK_ALL);
    EXPECT_EQ(body, e.s);
    for (int i = 0; i < world->entityDefs.Num(); i++) {
        // A slot in the list can be null, so the pointer is tested before its flag. The flags must
        // be cleared because a definition still marked as archived would be left out of the new
        // demo.
        EXPECT_FALSE(world->entityDefs[i] && world->entityDefs[i]->archivedInDemo) << i;
    }
    EXPECT_FALSE(world->lightDefs[0]->archivedInDemo);

    // A change while recording is written once; setting the mask a portal has writes nothing.
    const std::string changes = Record([&] {
        // Portal 2 was blocked before this recording, so the first call is a real change and gives
        // the one expected record with mask 0.
        world->SetPortalState(2, PS_BLOCK_NONE);
        world->SetPortalState(2, PS_BLOCK_NONE);
    });
    EXPECT_EQ(changes, vxBytesOut().I(1).I(12).I(2).I(0).s);
}

// Loading the map the world already holds keeps it but opens every portal: a recording must say
// so, or playback would keep the portals closed.
TEST_F(RenderDemoTest, ReloadingTheHeldMapIsRecordedLikeAnyLoad) {
    // Done outside Record, so the closed portal itself leaves no record in the body.
    world->SetPortalState(1, PS_BLOCK_VIEW);
    const std::string body = Record([&] { world->InitFromMap("maps/two_rooms"); });
    ASSERT_NE(testCommon.printed.find("retaining existing map"), std::string::npos);
    EXPECT_EQ(world->GetPortalState(1), 0);
    // The load record stands alone: opening the portal adds no record of its own, because playing
    // the load has the same effect.
    EXPECT_EQ(body, vxBytesOut().I(1).I(6).I(4).I(216).I(208).Raw("maps/two_rooms").Zeros(256 - 14).s);
}

TEST_F(RenderDemoTest, ADefinitionIsWrittenOnceUntilItChangesAndNeverWhenUnseen) {
    const renderEntity_t first = EntityAt(box.get(), vxVec3(0, 0, 40));
    const renderEntity_t second = EntityAt(box.get(), vxVec3(0, 0, 60));
    const renderLight_t lamp = PointLightAt(vxVec3(0, 0, 40), 100);
    const int seen = world->AddEntityDef(&first);
    const int unseen = world->AddEntityDef(&second);
    const int light = world->AddLightDef(&lamp);
    vxRenderEntityLocal* def = world->entityDefs[seen];
    vxRenderLightLocal* lightDef = world->lightDefs[light];
    r_showDemo.SetBool(true);
    // The writers' lines, one per record, in the order written.
    auto written = [this] {
        std::vector<std::string> lines;
        const std::string& text = testCommon.printed;
        for (size_t at = text.find("write DC_"); at != std::string::npos; at = text.find("write DC_", at + 1)) {
            lines.push_back(text.substr(at, text.find('\n', at) - at));
        }
        testCommon.printed.clear();
        return lines;
    };
    const std::string e = "write DC_UPDATE_ENTITYDEF: " + std::to_string(seen) + " = box";
    const std::string l = "write DC_UPDATE_LIGHTDEF: " + std::to_string(light);
    const std::string eGone = "write DC_DELETE_ENTITYDEF: " + std::to_string(seen);
    const std::string lGone = "write DC_DELETE_LIGHTDEF: " + std::to_string(light);

    // Drops what the set-up printed, so the first call of written() sees the lines of the
    // recording alone.
    testCommon.printed.clear();
    Record([&] {
        // The first call writes both definitions and marks them as archived; the second finds the
        // marks and writes nothing.
        WriteSeen({def}, {lightDef});
        WriteSeen({def}, {lightDef});
    });
    EXPECT_EQ(written(), (std::vector<std::string>{e, l}));

    // The marks from the recording above are still set. Each update therefore writes a delete and
    // clears the mark, and the following WriteSeen writes the new state. Freeing the unseen entity
    // writes nothing, as it was never in a demo.
    std::string body = Record([&] {
        renderEntity_t moved = EntityAt(box.get(), vxVec3(0, 8, 40));
        world->UpdateEntityDef(seen, &moved);
        renderLight_t higher = PointLightAt(vxVec3(0, 0, 48), 100);
        world->UpdateLightDef(light, &higher);
        WriteSeen({def}, {lightDef});
        world->FreeEntityDef(unseen);
    });
    EXPECT_EQ(written(), (std::vector<std::string>{eGone, lGone, e, l}));
    // A delete record is three words, marker, command and handle, so the two deletes fill the
    // first 24 bytes: command 3 for the entity and 5 for the light.
    EXPECT_EQ(body.substr(0, 24), vxBytesOut().I(1).I(3).I(seen).I(1).I(5).I(light).s);

    body = Record([&] {
        world->FreeEntityDef(seen);
        world->FreeLightDef(light);
    });
    // WriteSeen archived both again in the last recording, so freeing them has to tell the demo;
    // without these records playback would keep showing them.
    EXPECT_EQ(body, vxBytesOut().I(1).I(3).I(seen).I(1).I(5).I(light).s);
    EXPECT_EQ(written(), (std::vector<std::string>{eGone, lGone}));

    // Another world than the session's writes nothing at all.
    session->rw = nullptr;
    const int other = world->AddEntityDef(&first);
    body = Record([&] { WriteSeen({world->entityDefs[other]}, {}); });
    EXPECT_EQ(body, "");
    EXPECT_FALSE(world->entityDefs[other]->archivedInDemo);
}

TEST_F(RenderDemoTest, RecordedDefinitionsPlayBackIntoAFreshWorldAtTheirHandles) {
    renderEntity_t re = EntityAt(box.get(), vxVec3(0, 0, 40));
    re.customShader = named.FindMaterial("textures/shared", true);
    re.shaderParms[3] = 0.5f;
    re.timeGroup = 1;
    re.xrayIndex = 3;
    renderLight_t rl = PointLightAt(vxVec3(0, 0, 40), 120);
    rl.shader = named.FindMaterial("textures/shared", true);
    const std::string body = Record([&] {
        // The writers are called directly with made-up handles, so nothing has to exist in this
        // world under 7 or 3, and what is found there afterwards came from playback.
        world->WriteRenderEntity(7, re);
        world->WriteRenderLight(3, rl);
        world->WriteFreeLight(3);
    });
    named.asked.clear();
    r_showDemo.SetBool(true);
    ASSERT_EQ(Play(body), "");
    // Handle 7 lies past what was defined before, so the reader has to grow the list up to it.
    ASSERT_GT(world->entityDefs.Num(), 7);
    const renderEntity_t& played = world->entityDefs[7]->parms;
    // The model comes back by name from the manager, and since SetUp registered the box this is
    // the very same pointer.
    EXPECT_EQ(played.hModel, box.get());
    EXPECT_EQ(played.customShader, re.customShader);
    EXPECT_EQ(played.origin, re.origin);
    EXPECT_EQ(played.shaderParms[3], 0.5f);
    EXPECT_EQ(played.timeGroup, 1);
    EXPECT_EQ(played.xrayIndex, 3);
    EXPECT_EQ(played.joints, nullptr) << "no joints recorded, none allocated";
    ASSERT_GT(world->lightDefs.Num(), 3);
    EXPECT_EQ(world->lightDefs[3], nullptr) << "the delete that followed was played";
    // Once per use on playback, though the name travelled once.
    EXPECT_EQ(std::count(named.asked.begin(), named.asked.end(), "textures/shared"), 2);
    for (const char* line : {"DC_UPDATE_ENTITYDEF: 7 = box\n", "DC_UPDATE_LIGHTDEF: 3\n", "DC_DELETE_LIGHTDEF: 3\n"}) {
        EXPECT_NE(testCommon.printed.find(line), std::string::npos) << line;
    }
}

TEST_F(RenderDemoTest, PlayedEntitiesOwnTheirJointsAndOneEmptyGuiPerSetFlag) {
    vxBytesOut b = PlainEntityRecord(4, true, 2);
    // The GUI flags sit at bytes 176 to 187 of the record, after the marker and command.
    for (int slot = 0; slot < 3; slot++) {
        const int at = 8 + 176 + slot * 4;
        // The words are little-endian, so setting the lowest byte turns the flag from 0 into 1.
        // The three places are 184, 188 and 192 in the string.
        b.s[at] = 1;
    }
    b.NewString("box");
    for (int k = 0; k < 24; k++) {
        b.F(static_cast<float>(k));
    }
    b.I(0).I(0);
    ASSERT_EQ(Play(b.s), "");
    const renderEntity_t& played = world->entityDefs[4]->parms;
    ASSERT_NE(played.joints, nullptr);
    // The joints must start on a 16-byte boundary, a stricter demand than plain floats make.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(played.joints) % 16, 0u);
    // Element 11 of joint 1 is float number 12 + 11 = 23, the last one in the record, so both
    // joints were read in full.
    EXPECT_EQ(played.joints[1].ToFloatPtr()[11], 23.0f);
    for (vxUserInterface* gui : played.gui) {
        EXPECT_NE(gui, nullptr);
    }
    EXPECT_NE(played.gui[0], played.gui[1]);
    // A newer record frees what the older one was given (the sanitizer sees a leak otherwise).
    ASSERT_EQ(Play(PlainEntityRecord(4, true).NewString("box").I(0).I(0).s), "");
    EXPECT_EQ(world->entityDefs[4]->parms.joints, nullptr);
    EXPECT_EQ(world->entityDefs[4]->parms.gui[2], nullptr);
}

TEST_F(RenderDemoTest, VersionOneEntityRecordsHaveNoTimeGroupOrXrayIndex) {
    // In version 1 the two words after the model are the next command: the end of the frame.
    const std::string body = PlainEntityRecord(4, true).NewString("box").I(1).I(10).s;
    // Read as version 1, the record ends after the model name, and the words 1 and 10 become a
    // marker and the frame-end command.
    ASSERT_EQ(Play(body, 1), "");
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(world->entityDefs[4]->parms.timeGroup, 0);
    EXPECT_EQ(world->entityDefs[4]->parms.xrayIndex, 0);

    // The same bytes read as version 2 give time group 1 and x-ray index 10, and no frame ends.
    // Misjudging the version would thus shift everything after the first entity.
    ASSERT_EQ(Play(PlainEntityRecord(5, true).NewString("box").I(1).I(10).s, 2), "");
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(world->entityDefs[5]->parms.timeGroup, 1);
    EXPECT_EQ(world->entityDefs[5]->parms.xrayIndex, 10);
}

TEST_F(RenderDemoTest, CommandIdentifiersAndTheEndOfTheDemo) {
    const int areas = world->NumAreas();
    const int defs = world->entityDefs.Num();
    EXPECT_EQ(Play(vxBytesOut().I(1).I(10).s), "");
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(world->NumAreas(), areas);
    EXPECT_EQ(world->entityDefs.Num(), defs);
    // 14 is missing from this list because it is a real command, the one for GUI surfaces.
    for (int bad : {0, 13, 15, -1}) {
        EXPECT_EQ(Play(vxBytesOut().I(1).I(bad).s), "Bad token in demo stream") << bad;
    }
    // The end of the demo where a command should be is no error.
    demoFiles.data.clear();
    ASSERT_TRUE(playing.OpenForReading("test.demo"));
    // The result false means that no frame was finished, and a null demo gives the same answer
    // without an error.
    EXPECT_FALSE(world->ProcessDemoCommand(&playing, &playedView));
    EXPECT_FALSE(world->ProcessDemoCommand(nullptr, &playedView));
}

TEST_F(RenderDemoTest, LoadMapPlaysTheMapAndChecksOnlyTheVersion) {
    files.Add("maps/grid.proc", GridProc(2));
    auto loadMap = [](int version, int entitySize, const std::string& name) {
        vxBytesOut b;
        b.I(1).I(6).I(version).I(entitySize).I(208).Raw(name).Zeros(256 - static_cast<int>(name.size()));
        return b.s;
    };
    r_showDemo.SetBool(true);
    // The entity size 1234 differs from the 216 that the writer stores and is still accepted; a
    // difference in it does not stop playback.
    EXPECT_EQ(Play(loadMap(4, 1234, "maps/grid")), "");
    EXPECT_EQ(world->NumAreas(), 4);
    EXPECT_NE(testCommon.printed.find("DC_LOADMAP: maps/grid\n"), std::string::npos);
    // Here the sizes are the ones the writer stores and version 3 alone brings the error.
    EXPECT_EQ(Play(loadMap(3, 216, "maps/grid")), "Demo version mismatch.\n");
}

TEST_F(RenderDemoTest, ADefinedModelJoinsTheManagerAndTheWorldsModels) {
    const int before = world->procModels.Num();
    r_showDemo.SetBool(true);
    // The test model reads nothing of its record: the command alone defines it.
    EXPECT_EQ(Play(vxBytesOut().I(1).I(11).s), "");
    ASSERT_EQ(world->procModels.Num(), before + 1);
    // New models are appended, so the old count is the index of the one just defined.
    vxRenderModel* defined = world->procModels[before];
    // The manager and the world hold the same pointer, not two copies of the model.
    EXPECT_EQ(models.FindModel(defined->Name()), defined);
    EXPECT_NE(testCommon.printed.find("DC_DEFINE_MODEL\n"), std::string::npos);
}

TEST_F(RenderDemoTest, PortalStatesPlayBack) {
    r_showDemo.SetBool(true);
    EXPECT_EQ(Play(vxBytesOut().I(1).I(12).I(1).I(PS_BLOCK_VIEW).s), "");
    EXPECT_EQ(world->GetPortalState(1), PS_BLOCK_VIEW);
    EXPECT_NE(testCommon.printed.find("DC_SET_PORTAL_STATE: 1 1\n"), std::string::npos);
}

// Each damaged stream stops playback with one engine error naming what is wrong; nothing is
// allocated from a count the bytes that follow do not back.
TEST_F(RenderDemoTest, DamagedDemosStopWithOneError) {
    vxGuiSurfaceList guiList;
    guiList.Init();
    // The cases with GUI surfaces read into tr.demoGuiModel, so a real list has to stand there.
    // The list is declared first and so outlives its installation.
    vxScopedGlobal<vxGuiSurfaceList> installGuiList{tr.demoGuiModel, &guiList};
    const std::string entity = PlainEntityRecord(3, true).s;
    // A view of zeros has the right length but no field of view, so it serves both cases: whole it
    // fails on its angles, and cut to 100 bytes it fails on its length.
    const std::string view = vxBytesOut().I(1).I(1).Zeros(136).s;
    std::string openCrops;
    // Seven crops open and none is closed, one more than the six that may be open at once.
    for (int i = 0; i < 7; i++) {
        openCrops += vxBytesOut().I(1).I(7).I(64).I(64).I(1).s;
    }
    // The entity's custom material flag (after the marker, the command and 112 bytes), then an
    // empty name: no declaration is named so.
    vxBytesOut unnamedMaterial = PlainEntityRecord(3, true);
    // Offset 112 in the record is byte 120 of the string; setting its low byte makes the flag 1,
    // so the reader expects a material name before the model's.
    unnamedMaterial.s[8 + 112] = 1;
    unnamedMaterial.NewString("").NewString("box");
    std::string captures = vxBytesOut().I(1).I(9).NewString("_x").s;
    // With the capture above this makes one step more than MAX_DEMO_FRAME_STEPS, and no frame end
    // comes to start the count anew. The later captures send the name as number 0.
    for (int i = 0; i < MAX_DEMO_FRAME_STEPS; i++) {
        captures += vxBytesOut().I(1).I(9).I(0).s;
    }
    struct {
        const char* what;
        std::string body;
        const char* error;
    } cases[] = {
        {"negative entity handle", vxBytesOut().I(1).I(2).I(-1).s, "ReadRenderEntity: index < 0"},
        {"negative light handle", vxBytesOut().I(1).I(4).I(-2).Zeros(208).s, "ReadRenderLight: index < 0 "},
        {"entity cut in its fixed part", entity.substr(0, 100), "ReadRenderEntity: the demo ends inside the record"},
        {"entity without its handle", vxBytesOut().I(1).I(2).s, "ReadRenderEntity: the demo ends inside the record"},
        {"negative joint count", PlainEntityRecord(3, true, -5).NewString("box").s,
         "ReadRenderEntity: bad joint count -5 for entity 3"},
        {"huge joint count", PlainEntityRecord(3, true, 0x7fffffff).NewString("box").Zeros(100).s,
         "ReadRenderEntity: the demo ends inside the 2147483647 joints of entity 3"},
        {"entity cut before its groups", PlainEntityRecord(3, true).NewString("box").I(1).s,
         "ReadRenderEntity: the demo ends inside the record"},
        {"model name out of the table", PlainEntityRecord(3, true).I(5).s, "demo hash index out of range"},
        {"entity material without a name", unnamedMaterial.s,
         "ReadRenderEntity: the demo names a material or skin without a name"},
        {"light material without a name",
         vxBytesOut().I(1).I(4).I(0).Zeros(36 + 12 + 8 + 4 + 84).I(0).I(0).I(1).Zeros(48).I(0).NewString("").s,
         "ReadRenderLight: the demo names a material or skin without a name"},
        {"light cut in its fixed part", vxBytesOut().I(1).I(4).I(0).Zeros(150).s,
         "ReadRenderLight: the demo ends inside the record"},
        {"view cut short", view.substr(0, 100), "DC_RENDERVIEW: the demo ends inside the record"},
        {"view without a field of view", view, "DC_RENDERVIEW: bad FOVs: 0.000000, 0.000000"},
        {"crop of no size", vxBytesOut().I(1).I(7).I(0).I(64).I(1).s, "DC_CROP_RENDER: bad size 0 x 64"},
        {"crops never closed", openCrops, "DC_CROP_RENDER: more than 6 crops open"},
        {"a frame without end", captures, "render demo: a frame of more than 1024 views, crops, captures and pictures"},
        {"map name without its zero", vxBytesOut().I(1).I(6).I(4).I(216).I(208).Raw(std::string(256, 'm')).s,
         "DC_LOADMAP: the map name is not terminated"},
        {"load map cut short", vxBytesOut().I(1).I(6).I(4).I(216).Raw("maps/x").s,
         "DC_LOADMAP: the demo ends inside the record"},
        {"delete without a handle", vxBytesOut().I(1).I(3).s, "DC_DELETE_ENTITYDEF: the demo ends inside the record"},
        {"light delete cut", vxBytesOut().I(1).I(5).Raw("ab").s, "DC_DELETE_LIGHTDEF: the demo ends inside the record"},
        {"portal state cut", vxBytesOut().I(1).I(12).I(1).s, "DC_SET_PORTAL_STATE: the demo ends inside the record"},
        {"portal out of range", vxBytesOut().I(1).I(12).I(99).I(1).s, "SetPortalState: bad portal number 99"},
        {"crop cut short", vxBytesOut().I(1).I(7).I(64).s, "DC_CROP_RENDER: the demo ends inside the record"},
        {"GUI surfaces with a negative count", vxBytesOut().I(1).I(14).I(-1).s, "DC_GUI_MODEL: bad vertex count -1"},
        {"GUI surface indexes past its vertices",
         vxBytesOut().I(1).I(14).I(0).I(0).I(1).I(0).Zeros(16).I(0).I(4).I(0).I(0).s,
         "DC_GUI_MODEL: vertices or indexes outside the record in surface 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Play(c.body), c.error) << c.what;
        // Each case starts with the file closed and the frame's steps cleared; otherwise the crops
        // left open by one case would count against the next.
        playing.Close();
        tr.demoFrame.Clear();  // as the end of the playback empties the world
    }
}

// The session reads kind words: render commands until a frame ends, the version, the end.
TEST_F(RenderDemoTest, TheSessionFramesTheStreamByKindWords) {
    struct {
        const char* what;
        std::string body;
        int frames;
        const char* error;
    } cases[] = {
        {"version, a frame, the end", vxBytesOut().I(3).I(1).I(1).I(10).I(0).s, 1, ""},
        {"version, two frames, the end", vxBytesOut().I(3).I(1).I(1).I(10).I(1).I(10).I(0).s, 2, ""},
        {"the end of the data", vxBytesOut().I(1).I(10).s, 1, ""},
        {"nothing at all", "", 0, ""},
        {"an unknown kind", vxBytesOut().I(1).I(10).I(7).s, 1, "Bad render demo token"},
        {"sound without a sound world", vxBytesOut().I(2).I(0).s, 0,
         "render demo: a sound command without a sound world"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        demoFiles.data = c.body;
        ASSERT_TRUE(sessionLocal.OpenRenderDemo("test.demo")) << c.what;
        int played = 0;
        std::string error;
        try {
            // Each true is one finished frame. In the case of the unknown kind the first call
            // returns true and the second throws, so one frame and an error are both expected.
            while (sessionLocal.ReadRenderDemoFrame()) {
                played++;
            }
        } catch (const vxTestError& e) {
            error = e.what();
            sessionLocal.Stop();  // as the engine's error path does
        }
        EXPECT_EQ(played, c.frames) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // A single-frame demo that ends keeps its view on the screen; any other stops.
        const bool keepsItsView = c.frames == 1 && error.empty();
        EXPECT_EQ(session->renderDemoIn != nullptr, keepsItsView) << c.what;
        // Called in all cases, also where playback has already stopped, so a second stop must do
        // no harm.
        sessionLocal.StopPlayingRenderDemo();
        EXPECT_EQ(session->renderDemoIn, nullptr) << c.what << ": playback stopped";
        // An emptied world has one area, not zero.
        EXPECT_EQ(world->NumAreas(), 1) << c.what << ": the world is emptied";
    }
    EXPECT_EQ(session->renderDemoVersion, 0) << "each playback starts without a version";
    // Kind 3 carries the version and no picture, so with the data ending right after it the first
    // read already returns false.
    demoFiles.data = vxBytesOut().I(3).I(1).s;
    ASSERT_TRUE(sessionLocal.OpenRenderDemo("test.demo"));
    EXPECT_FALSE(sessionLocal.ReadRenderDemoFrame());
    EXPECT_NE(testCommon.printed.find("reading a v1 render demo\n"), std::string::npos);
}

// The fuzz target's seed is a demo of two frames of a two-area map: it plays to its end.
TEST_F(RenderDemoTest, TheFuzzSeedPlaysBothItsFrames) {
    vxGuiSurfaceList guiList;
    guiList.Init();
    vxScopedGlobal<vxGuiSurfaceList> installGuiList{tr.demoGuiModel, &guiList};
    // The map named in the seed is supplied as a 2 x 2 grid, which gives the four areas checked
    // below.
    files.Add("maps/fuzz.proc", GridProc(2));
    demoFiles.data = ReadFixture(std::string(VX_TEST_DATA) + "/fuzz/renderdemo/two_frames.demo");
    ASSERT_TRUE(sessionLocal.OpenRenderDemo("test.demo"));
    ASSERT_TRUE(sessionLocal.ReadRenderDemoFrame());
    // Taken after the first frame has been read, so the checks look at the world the session plays
    // into.
    vxRenderWorldLocal* played = static_cast<vxRenderWorldLocal*>(session->rw);
    EXPECT_EQ(played->NumAreas(), 4);
    EXPECT_EQ(played->GetPortalState(1), PS_BLOCK_VIEW);
    ASSERT_GT(played->entityDefs.Num(), 2);
    ASSERT_NE(played->entityDefs[2], nullptr);
    EXPECT_NE(played->entityDefs[2]->parms.joints, nullptr);
    EXPECT_NE(played->entityDefs[2]->parms.gui[0], nullptr);
    EXPECT_NE(played->lightDefs[0], nullptr);
    EXPECT_EQ(sessionLocal.currentDemoRenderView.time, 1000);
    // The second frame deletes entity 2 and light 0 and opens portal 1 again, so the same slots
    // are checked for the opposite state.
    ASSERT_TRUE(sessionLocal.ReadRenderDemoFrame());
    EXPECT_EQ(played->entityDefs[2], nullptr);
    EXPECT_EQ(played->lightDefs[0], nullptr);
    EXPECT_EQ(played->GetPortalState(1), 0);
    // The third read finds the end. This demo has two frames, so playback stops and the world is
    // emptied, unlike a demo of one frame, whose view stays up.
    EXPECT_FALSE(sessionLocal.ReadRenderDemoFrame());
    EXPECT_EQ(session->renderDemoIn, nullptr);
    EXPECT_EQ(played->NumAreas(), 1) << "emptied at the end";
}

}  // namespace
