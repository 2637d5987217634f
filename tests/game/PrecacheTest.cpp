// Media precaching by key, in the table's order, and the sound-conversion script: how sound files
// are sorted into its lists, its text against a golden file (the engine's text files end their
// lines with CR LF), and names no batch line can hold.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/files/File.h"
#include "renderer/ModelManager.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/MapTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ModelManagerDouble.h"

namespace {

// Each lookup as "<type> <name>" and each media print; one model definition exists.
class vxLookupRecorder : public vxDeclManagerDouble {
public:
    // Holds calls in the order they arrive, so comparing the whole vector checks order and repeats
    // as well as content.
    std::vector<std::string> lookups;
    std::vector<std::string> prints;
    vxDecl modelDef;
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        // A lookup made without makeDefault gets a suffix, so "5 models/box.lwo (no default)" also
        // shows that the caller was ready for a null answer.
        lookups.push_back(std::to_string(type) + " " + name + (makeDefault ? "" : " (no default)"));
        // Only "models/marine" asked for as DECL_MODELDEF is found. The null for "models/box.lwo"
        // is what lets that name go on to the model manager.
        return type == DECL_MODELDEF && std::string(name) == "models/marine" ? &modelDef : nullptr;
    }
    void MediaPrint(const char* fmt, ...) override {
        char text[1024];
        va_list args;
        va_start(args, fmt);
        // A message longer than 1023 characters is cut here, not written past the buffer.
        vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        prints.push_back(text);
    }
};

// Files are sized by their texts; "makeogg.bat" is written into a buffer when allowed.
class vxScriptFiles : public vxMapFiles {
public:
    bool writable = true;
    char buffer[4096] = {};
    vxFile_Memory* written = nullptr;
    vxFile* OpenFileWrite(const char* name, const char* basePath) override {
        // A wrong name or base path fails like an unwritable disk, so a test that finds its script
        // in text has also checked where it was opened.
        if (!writable || std::string(name) != "makeogg.bat" || std::string(basePath) != "fs_savepath") {
            return nullptr;
        }
        // Allocated here and deleted in CloseFile, so each successful open needs its close. The
        // bytes themselves stay in buffer, which belongs to this object.
        written = new vxFile_Memory(name, buffer, sizeof(buffer));
        return written;
    }
    void CloseFile(vxFile* f) override {
        // The length is known only to the file, so the text must be copied out before the delete.
        text.assign(buffer, static_cast<size_t>(f->Length()));
        delete f;
        written = nullptr;
    }
    // Filled only when a file is closed; a script left open would still read as empty here.
    std::string text;
};

// Each double is declared before the vxScopedGlobal that takes its address, so it is constructed
// earlier and destroyed later. Keep that order when adding members.
class PrecacheTest : public testing::Test {
protected:
    PrecacheTest()
        : installedGame(gameLocal, &game),
          installedDecls(declManager, &decls),
          installedModels(renderModelManager, &models),
          installedFiles(fileSystem, &files),
          noCollision(collisionModelManager, nullptr) {
        files.texts["sound/shake/quake.wav"] = std::string(3 * 1024, 'x');
        // 2148 bytes, the one size here that is not a whole number of kilobytes.
        files.texts["sound/weapons/gun_fire.wav"] = std::string(2 * 1024 + 100, 'x');
        files.texts["sound/vo/gunner_says.wav"] = std::string(5 * 1024, 'x');
        files.texts["sound/ambient/hum.wav"] = std::string(1024, 'x');
    }
    // The cvar system outlives the fixture. Resetting the flag in the destructor keeps a build
    // test from changing later ones, even when an ASSERT ends it early.
    ~PrecacheTest() override { cvarSystem->SetCVarBool("com_makingBuild", false); }

    std::string Golden(const char* name) {
        // Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened
        // gives an empty string, which shows up as a failed comparison.
        std::ifstream file(std::string(VX_TEST_DATA "/game/") + name, std::ios::binary);
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    }

    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> installedGame;
    vxLookupRecorder decls;
    vxScopedGlobal<vxDeclManager> installedDecls;
    vxModelManagerDouble models;
    vxScopedGlobal<vxRenderModelManager> installedModels;
    vxScriptFiles files;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxCollisionModelManager> noCollision;
};

TEST_F(PrecacheTest, KeysLoadTheirMediaInTheTablesOrder) {
    vxDict dict;
    // The keys are set out of table order on purpose of the check: "skin" goes in first but is
    // looked up twelfth, and "s_shader" comes before "snd_open" though set after it.
    dict.Set("skin", "skins/red");
    // A smoke name is cut at its dash, so "puff-joint" is looked up as "puff"; a dash in first
    // place cuts nothing and "-whole" stays whole.
    dict.Set("smoke_trail", "puff-joint");
    dict.Set("smoke_dash", "-whole");
    dict.Set("gui", "guis/door.gui");
    // Neither this value nor the "1" below is a gui to load; the expected prints name
    // guis/door.gui alone.
    dict.Set("gui_parm1", "not a gui");
    dict.Set("gui_noninteractive", "1");
    dict.Set("model", "models/box.lwo");
    dict.Set("model_marine", "models/marine");
    dict.Set("snd_open", "door_open");
    dict.Set("s_shader", "hum");
    dict.Set("fx_spark", "fx/spark");
    // The number becomes part of the effect's name, giving fx/teleporter2.fx. The key "teleport_2"
    // adds no lookup of its own.
    dict.Set("teleport", "2");
    dict.Set("teleport_2", "0");
    dict.Set("def_drop", "item_medkit");
    dict.Set("mtr_wound", "textures/wound");
    dict.Set("texture", "textures/tex");
    dict.Set("inv_icon", "guis/icon");
    dict.Set("pda_name", "pda_1");
    dict.Set("video", "video_1");
    dict.Set("audio", "audio_1");
    dict.Set("snd_empty", "");
    game.PrecacheDictMedia(&dict);
    const std::vector<std::string> expected = {"5 models/box.lwo (no default)",
                                               "5 models/marine (no default)",
                                               "3 hum",
                                               "3 door_open",
                                               "1 textures/tex",
                                               "1 textures/wound",
                                               "1 guis/icon",
                                               "6 fx/teleporter2.fx",
                                               "6 fx/spark",
                                               "7 puff",
                                               "7 -whole",
                                               "2 skins/red",
                                               "9 pda_1 (no default)",
                                               "10 video_1 (no default)",
                                               "11 audio_1 (no default)"};
    EXPECT_EQ(decls.lookups, expected);
    // "model" naming a model definition loads no render model of its own.
    EXPECT_EQ(models.asked, std::vector<std::string>{"models/box.lwo"});
    // Both model names are announced, though only one reaches the model manager. The teleport
    // effect is looked up without a print.
    const std::vector<std::string> prints = {"Precaching model models/box.lwo\n", "Precaching model models/marine\n",
                                             "Precaching gui guis/door.gui\n", "Precaching fx fx/spark\n",
                                             "Precaching skin skins/red\n"};
    EXPECT_EQ(decls.prints, prints);
    // The entity definition is looked up through the game, not walked.
    EXPECT_TRUE(game.defs.empty());
}

TEST_F(PrecacheTest, TeleportZeroIsThePlainEffect) {
    vxDict dict;
    dict.Set("teleport", "0");
    game.PrecacheDictMedia(&dict);
    EXPECT_EQ(decls.lookups, std::vector<std::string>{"6 fx/teleporter.fx"});
}

TEST_F(PrecacheTest, WithoutABuildANullDictionaryWritesNothing) {
    // A null dictionary asks for the conversion script, not for media, and the script is written
    // only while com_makingBuild is set.
    game.PrecacheDictMedia(nullptr);
    EXPECT_TRUE(files.text.empty());
    EXPECT_TRUE(decls.lookups.empty());
}

TEST_F(PrecacheTest, SoundFilesAreSortedIntoShakeWeaponAndConversionLists) {
    vxList<vxStr> weapon;
    vxList<vxStr> convert;
    // Both slash styles name the same file, so this call and the next leave one entry, stored with
    // forward slashes. The 1.0f is what puts it among the shake sounds.
    game.SortSoundFile("sound\\shake\\quake.wav", 1.0f, weapon, convert);
    game.SortSoundFile("sound/shake/quake.wav", 1.0f, weapon, convert);
    game.SortSoundFile("sound/weapons/gun_fire.wav", 0.0f, weapon, convert);
    game.SortSoundFile("sound/weapons/gun_fire.wav", 0.0f, weapon, convert);
    game.SortSoundFile("sound/vo/gunner_says.wav", 0.0f, weapon, convert);
    game.SortSoundFile("SOUND\\SHAKE\\QUAKE.WAV", 0.0f, weapon, convert);
    game.SortSoundFile("sound/ambient/hum.wav", 0.0f, weapon, convert);
    ASSERT_EQ(game.shakeSounds.Num(), 1);
    EXPECT_STREQ(game.shakeSounds[0].c_str(), "sound/shake/quake.wav");
    ASSERT_EQ(weapon.Num(), 1);
    EXPECT_STREQ(weapon[0].c_str(), "sound/weapons/gun_fire.wav");
    // A voice file with "gun" in its name is converted; a shake sound under another spelling is not.
    ASSERT_EQ(convert.Num(), 2);
    EXPECT_STREQ(convert[0].c_str(), "sound/vo/gunner_says.wav");
    EXPECT_STREQ(convert[1].c_str(), "sound/ambient/hum.wav");

    // Only its buffer is used: the lines go straight into a memory file, without OpenFileWrite or
    // CloseFile.
    vxScriptFiles out;
    vxFile_Memory file("makeogg.bat", out.buffer, sizeof(out.buffer));
    game.WriteSoundConversionLines(&file, weapon, convert);
    EXPECT_EQ(std::string(out.buffer, static_cast<size_t>(file.Length())), Golden("makeogg.bat"));
}

TEST_F(PrecacheTest, NamesABatchLineCannotHoldAreLeftOutWithAWarning) {
    // In a batch line a quote ends the quoted name, a percent sign starts a variable, a line break
    // ends the command, and the others are operators or the escape character.
    const char* const unsafe[] = {"sound/a\"b.wav", "sound/a&b.wav", "sound/100%.wav", "sound/a|b.wav", "sound/a<b.wav",
                                  "sound/a>b.wav",  "sound/a^b.wav", "sound/a\nb.wav", "sound/a\rb.wav"};
    for (const char* name : unsafe) {
        EXPECT_FALSE(vxGameLocal::SafeBatchName(name)) << name;
    }
    EXPECT_TRUE(vxGameLocal::SafeBatchName("sound/ambient/hum (loud)-2.wav"));

    vxList<vxStr> weapon;
    vxList<vxStr> convert;
    convert.Append("sound/x.wav\"&del c:\\*.*");
    // An acceptable name after a rejected one shows that the rest of the list is still written.
    convert.Append("sound/ambient/hum.wav");
    weapon.Append("sound/gun%PATH%.wav");
    vxScriptFiles out;
    vxFile_Memory file("makeogg.bat", out.buffer, sizeof(out.buffer));
    game.WriteSoundConversionLines(&file, weapon, convert);
    const std::string text(out.buffer, static_cast<size_t>(file.Length()));
    EXPECT_EQ(text.find("del c:"), std::string::npos) << text;
    EXPECT_EQ(text.find("PATH"), std::string::npos) << text;
    EXPECT_NE(text.find("\"c:\\vorn\\base\\sound\\ambient\\hum.wav\""), std::string::npos) << text;
    // The weapon list is handled first, so its warning is at index 0 although convert was filled
    // earlier. The ASSERT guards the indexing below.
    ASSERT_EQ(game.warnings.size(), 2u);
    EXPECT_NE(game.warnings[0].find("sound/gun%PATH%.wav"), std::string::npos) << game.warnings[0];
    EXPECT_NE(game.warnings[1].find("del c:"), std::string::npos) << game.warnings[1];
}

TEST_F(PrecacheTest, ABuildWritesTheScriptAtTheEndAndEmptiesTheShakeList) {
    cvarSystem->SetCVarBool("com_makingBuild", true);
    game.shakeSounds.Append("sound/shake/quake.wav");
    game.PrecacheDictMedia(nullptr);
    // The 3072 bytes of quake.wav divide to 3 kB, both on its own line and in the total. The path
    // is written with backslashes, and the empty lists still get their totals.
    EXPECT_EQ(files.text,
              "echo \"sound\\shake\\quake.wav\" (3 kB)\r\necho 3 kB in shake sounds\r\n\r\n\r\n"
              "echo 0 kB in weapon sounds\r\n\r\n\r\n\r\n\r\necho 0 kB in OGG sounds\r\n\r\n\r\n");
    EXPECT_EQ(game.shakeSounds.Num(), 0);

    // Clears what was recorded so far, so the single warning counted below comes from the failed
    // open.
    testCommon.Reset();
    files.writable = false;
    game.PrecacheDictMedia(nullptr);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("Couldn't open makeogg.bat"), std::string::npos);
}

}  // namespace
