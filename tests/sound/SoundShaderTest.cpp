// Sound shader declarations: the keyword table, defaults and limits, failures that default the
// declaration, localised voice files, the implicit text and the listing.
#include <gtest/gtest.h>

#include <string>

#include "framework/CVarSystem.h"
#include "sound/SoundCache.h"
#include "sound/SoundShader.h"
#include "sound/SoundSystemLocal.h"
#include "tests/sound/ShaderRecord.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// Declared outside the unnamed namespace; inside it, this would name a different variable with
// internal linkage.
extern vxCVar s_maxSoundsPerShader;

namespace {

ALCdevice* OpenLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
const ALCchar* NoDevices() { return nullptr; }
const vxSoundDeviceSeam loopbackSeam = {OpenLoopback, NoDevices, vxLoopback::Attributes()};

// Answers each sound shader lookup with the same alt object and remembers the name asked for, so a
// test can check both what the parser requested and what it stored.
class vxAltSoundDecls : public vxDeclManagerDouble {
public:
    std::string asked;
    vxSoundShader alt;
    const vxSoundShader* FindSoundShader(const char* n, bool) override {
        asked = n;
        return &alt;
    }
};

// Parses declarations against a running sound system, because the parser resolves its samples
// through the real cache. Files and declaration lookups come from doubles owned by the fixture.
class SoundShaderTest : public testing::Test {
protected:
    vxMemoryFileSystem files;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    vxAltSoundDecls decls;
    vxScopedGlobal<vxDeclManager> useDecls{declManager, &decls};

    void SetUp() override {
        soundSystemLocal.SetDeviceSeam(&loopbackSeam);
        soundSystemLocal.Init();
        ASSERT_NE(soundSystemLocal.sampleCache, nullptr);
        // Voice file names depend on the language, so each test starts from English, whatever ran
        // before.
        cvarSystem->SetCVarString("sys_lang", "english");
        testCommon.Reset();
    }
    void TearDown() override {
        soundSystemLocal.Shutdown();
        soundSystemLocal.SetDeviceSeam(nullptr);
        s_maxSoundsPerShader.SetInteger(0);
        cvarSystem->SetCVarString("sys_lang", "english");
    }

    // Parses body (the text after the name) into shader; the parse's result.
    bool ParseBody(vxSoundShader& shader, const std::string& body) {
        // Kept in a member because tests read record->state after the parse. Each call replaces
        // it, so it describes the last shader parsed.
        record.reset(new vxShaderRecord(&shader, "test"));
        // The parser expects the whole declaration, type and name included, so both are put in
        // front of the body.
        std::string text = "sound test " + body;
        record->text = text;
        return shader.Parse(text.c_str(), static_cast<int>(text.size()));
    }
    // Each name begins with a space, so the result can be appended straight after a keyword or
    // brace: Files(2) is " s0.wav s1.wav".
    static std::string Files(int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += " s" + std::to_string(i) + ".wav";
        return s;
    }

    std::unique_ptr<vxShaderRecord> record;
};

TEST_F(SoundShaderTest, KeywordsSetTheirFieldsInAnyCase) {
    // The first row pins the defaults that the others build on. A bare shakes means 1.0, and the
    // closing brace after it must still end the declaration. The ten flag keywords fill ten bits,
    // 0x3ff, and the six masks six bits, 0x3f. ordered, plain, onDemand and reverb are accepted
    // but leave these fields alone, so that row keeps only 0x20 from Looping.
    struct {
        const char* body;
        float minDistance, maxDistance, volume, shakes;
        int flags, soundClass, speakerMask;
    } cases[] = {
        {"{}", 1.0f, 10.0f, 1.0f, 0.0f, 0, 0, 0},
        {"{ shakes }", 1.0f, 10.0f, 1.0f, 1.0f, 0, 0, 0},
        {"{ shakes 0.5 volume -3 }", 1.0f, 10.0f, -3.0f, 0.5f, 0, 0, 0},
        {"{ MinDistance 2 maxdistance 40 soundClass 3 }", 2.0f, 40.0f, 1.0f, 0.0f, 0, 3, 0},
        {"{ LOOPING private antiPrivate no_occlusion global omnidirectional playonce unclamped no_flicker no_dups }",
         1.0f, 10.0f, 1.0f, 0.0f, 0x3ff, 0, 0},
        {"{ Looping ordered plain onDemand reverb 1, 2 }", 1.0f, 10.0f, 1.0f, 0.0f, 0x20, 0, 0},
        {"{ mask_left mask_right mask_center mask_lfe mask_backleft mask_backright }", 1.0f, 10.0f, 1.0f, 0.0f, 0, 0,
         0x3f},
    };
    for (const auto& c : cases) {
        vxSoundShader shader;
        ASSERT_TRUE(ParseBody(shader, c.body)) << c.body;
        const vxSoundShaderParms* p = shader.GetParms();
        EXPECT_EQ(p->minDistance, c.minDistance) << c.body;
        EXPECT_EQ(p->maxDistance, c.maxDistance) << c.body;
        EXPECT_EQ(p->volume, c.volume) << c.body;
        EXPECT_EQ(p->shakes, c.shakes) << c.body;
        EXPECT_EQ(p->soundShaderFlags, c.flags) << c.body;
        EXPECT_EQ(p->soundClass, c.soundClass) << c.body;
        EXPECT_EQ(shader.speakerMask, c.speakerMask) << c.body;
        // No body names a file, so a keyword or number mistaken for a sample would show up here.
        EXPECT_EQ(shader.GetNumSounds(), 0) << c.body;
        EXPECT_EQ(record->state, PARSED) << c.body;
    }
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(SoundShaderTest, BadDeclarationsWarnWithFileAndLineAndPlayTheDefault) {
    struct {
        const char* body;
        // Null means that no warning text is checked for the case, just the fall back to the
        // default.
        const char* warning;
    } cases[] = {
        {"{ soundClass 4 a.wav }", "SoundClass out of range"},
        {"{ a.wav bogus }", "unknown token 'bogus'"},
        {"{ a.wav leadin", "Expected sound after leadin"},
        {"{ reverb 1 2 }", nullptr},
        {"{ a.wav", nullptr},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        vxSoundShader shader;
        EXPECT_FALSE(ParseBody(shader, c.body)) << c.body;
        EXPECT_EQ(record->state, DEFAULTED) << c.body;
        // The failed parse has replaced the content with the default definition, so a.wav, read
        // before the error in some cases, must be gone and one sample remains.
        ASSERT_EQ(shader.GetNumSounds(), 1) << c.body;
        EXPECT_STREQ(shader.GetSound(0), "_default.wav") << c.body;
        EXPECT_EQ(shader.GetParms()->soundClass, 0) << c.body;
        if (c.warning) {
            // Fatal, since the next line takes the first warning by reference.
            ASSERT_FALSE(testCommon.warnings.empty()) << c.body;
            const std::string& w = testCommon.warnings[0];
            EXPECT_NE(w.find(c.warning), std::string::npos) << w;
            EXPECT_NE(w.find("sound/test.sndshd"), std::string::npos) << w;
            EXPECT_NE(w.find("3"), std::string::npos) << w;
        }
    }
}

TEST_F(SoundShaderTest, SampleLimits) {
    // The limit is the larger of the variable and minSamples, and never above 32: 2 with
    // minSamples 4 keeps 4 of 5 files, while 40 keeps 32 of 33. Lead-ins and ordinary sounds are
    // limited separately, so a limit of 1 keeps one of each in the last row, 2 in total.
    struct {
        int maxSoundsPerShader;
        std::string body;
        int kept;
    } cases[] = {
        {0, "{ minSamples 40" + Files(34) + " }", 32},
        {2, "{ minSamples 4" + Files(5) + " }", 4},
        {1, "{" + Files(3) + " }", 1},
        {40, "{" + Files(33) + " }", 32},
        {1, "{ leadin l0.wav leadin l1.wav" + Files(2) + " }", 2},
    };
    for (const auto& c : cases) {
        s_maxSoundsPerShader.SetInteger(c.maxSoundsPerShader);
        vxSoundShader shader;
        ASSERT_TRUE(ParseBody(shader, c.body)) << c.body;
        EXPECT_EQ(shader.GetNumSounds(), c.kept) << c.body;
        // An index one past the end gives an empty string, as does -1, so callers get no null
        // pointer.
        EXPECT_STREQ(shader.GetSound(shader.GetNumSounds()), "");
        EXPECT_STREQ(shader.GetSound(-1), "");
    }
}

TEST_F(SoundShaderTest, LeadinsComeFirstAndMissingFilesAreKeptAsTheDefaultTone) {
    files.Put("sound/door.wav", MakeWav(WavSpec(), std::string(64, '\0')));
    vxSoundShader shader;
    ASSERT_TRUE(ParseBody(shader,
                          "{ description \"A door\" leadinVolume -6 leadin sound\\Open.wav sound/door.wav "
                          "sound/missing.wav altSound other }"));
    EXPECT_STREQ(shader.GetDescription(), "A door");
    EXPECT_EQ(shader.leadinVolume, -6.0f);
    // The variable is 0 here, which sets no limit of its own: one lead-in and two sounds are kept,
    // though only door.wav exists.
    ASSERT_EQ(shader.GetNumSounds(), 3);
    EXPECT_STREQ(shader.GetSound(0), "sound/open.wav");
    EXPECT_STREQ(shader.GetSound(1), "sound/door.wav");
    EXPECT_STREQ(shader.GetSound(2), "sound/missing.wav");
    // missing.wav is what makes this true. The lead-in is missing as well, but the second shader
    // below shows that lead-ins are not considered.
    EXPECT_TRUE(shader.HasDefaultSound());
    EXPECT_EQ(decls.asked, "other");
    // The shader stores the pointer it got from the declaration manager, not a copy.
    EXPECT_EQ(shader.GetAltSound(), &decls.alt);

    vxSoundShader onlyLeadinMissing;
    ASSERT_TRUE(ParseBody(onlyLeadinMissing, "{ leadin nothing.wav sound/door.wav }"));
    EXPECT_FALSE(onlyLeadinMissing.HasDefaultSound());
}

TEST_F(SoundShaderTest, VoiceFilesOfOtherLanguages) {
    // Only the .ogg exists for French although the declaration asks for a .wav, so the search has
    // to try the other extension too.
    files.Put("sound/vo/french/intro.ogg", "x");
    files.Put("sound/vo/german/intro.wav", "x");
    files.Put("sound/vo/spanish/intro.wav", "");  // empty files do not count
    struct {
        const char* language;
        const char* found;
    } cases[] = {
        {"english", "sound/vo/intro.wav"},       {"french", "sound/vo/french/intro.ogg"},
        {"german", "sound/vo/german/intro.wav"}, {"spanish", "sound/vo/intro.wav"},
        {"italian", "sound/vo/intro.wav"},
    };
    for (const auto& c : cases) {
        // Must come before the parse, because the localised name is chosen while parsing and
        // stored in the shader.
        cvarSystem->SetCVarString("sys_lang", c.language);
        vxSoundShader shader;
        ASSERT_TRUE(ParseBody(shader, "{ sound\\VO\\Intro.WAV }"));
        EXPECT_STREQ(shader.GetSound(0), c.found) << c.language;
    }
}

TEST_F(SoundShaderTest, ImplicitTextAndDefaultDefinition) {
    // A name without an extension gets .wav, and one that has an extension keeps it. Text is
    // generated for the .tga as well; it is the parse that refuses it.
    struct {
        const char* name;
        const char* text;
        bool parses;
    } cases[] = {
        {"sound/door", "sound sound/door // IMPLICITLY GENERATED\n{\nsound/door.wav\n}\n", true},
        {"sound/song.ogg", "sound sound/song.ogg // IMPLICITLY GENERATED\n{\nsound/song.ogg\n}\n", true},
        {"sound/picture.tga", "sound sound/picture.tga // IMPLICITLY GENERATED\n{\nsound/picture.tga\n}\n", false},
    };
    for (const auto& c : cases) {
        vxSoundShader shader;
        vxShaderRecord rec(&shader, c.name);
        EXPECT_TRUE(shader.SetDefaultText());
        // Compared before Parse, because a parse that fails defaults the declaration, and the
        // record's MakeDefault then replaces the text.
        EXPECT_EQ(rec.text, c.text);
        EXPECT_EQ(shader.Parse(rec.text.c_str(), static_cast<int>(rec.text.size())), c.parses) << c.name;
    }
    // The default definition needs no record: the shader here is a bare temporary.
    EXPECT_STREQ(vxSoundShader().DefaultDefinition(), "{\n\t_default.wav\n}");
}

TEST_F(SoundShaderTest, ListPrintsDescriptionAndSamples) {
    // 88,200 bytes are 44,100 samples. The listing shows 1002 ms, which matches 44,100 / 44 in
    // whole numbers, not 1000, and 88,200 / 1024 cut down to 86 Kb.
    files.Put("sound/door.wav", MakeWav(WavSpec(), std::string(44100 * 2, '\0')));
    vxSoundShader shader;
    ASSERT_TRUE(ParseBody(shader, "{ leadin sound/door.wav sound/door.wav }"));
    testCommon.Reset();
    shader.List();
    EXPECT_EQ(testCommon.printed,
              "   7: test\n"
              "       1002ms   86Kb sound/door.wav (LEADIN)\n"
              "       1002ms   86Kb sound/door.wav\n");
    // Assigned directly, without another parse, so the description is all that differs from the
    // first listing.
    shader.description = "Door";
    testCommon.Reset();
    shader.List();
    // 34 characters cover the 11 of the first line, newline included, and the 23 of the
    // description line.
    EXPECT_EQ(testCommon.printed.substr(0, 34), "   7: test\n      description: Door");
}

}  // namespace
