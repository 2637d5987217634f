// The localisation tools on small GUI and map fixtures: texts replaced by identifiers, the
// location rule, gui_parm filtering, what each mode writes, and malformed input that stops a
// run before anything is written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "framework/LocalizationTools.h"
#include "tests/framework/files/FileSystemFixture.h"

namespace {

// Reads in binary mode so that line endings reach the test unchanged. A file that can't be opened
// gives an empty string and no error here.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/localize/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LocalizationToolsTest : public FileSystemFixture {
protected:
    // The base SetUp comes first because the paths below use its root. The developer path and the
    // fixtures are in place before StartWithDefaults. Maps are later rewritten under "basepath",
    // while GUIs, dictionaries and listings go under "save".
    void SetUp() override {
        FileSystemFixture::SetUp();
        fs_devpath.SetString((root + "/basepath").c_str());
        Put("basepath/base/map_localize.cfg", Fixture("map_localize.cfg"));
        Put("basepath/base/guiparm_exclude.cfg", Fixture("guiparm_exclude.cfg"));
        Put("basepath/korvath/maps/game/hall.map", Fixture("hall.map"));
        Put("basepath/korvath/guis/main.gui", Fixture("main.gui"));
        StartWithDefaults();
        langFile = "save/korvath/strings/english000.lang";
        if (cvarSystem->Find("com_product_lang_ext")) {
            char name[64];
            // The extension number is padded to three digits, so 7 would give "english007.lang".
            snprintf(name, sizeof(name), "save/korvath/strings/english%03d.lang",
                     cvarSystem->GetCVarInteger("com_product_lang_ext"));
            langFile = name;
        }
    }

    // Calls the command function directly, without the command system. The line still starts with
    // the command's name, because that fills argument 0 and the real arguments begin at 1.
    static void Run(void (*command)(const vxCmdArgs&), const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        command(args);
    }

    std::string langFile;
};

}  // namespace

TEST_F(LocalizationToolsTest, GuiTextsBecomeIdentifiersAndCommentsAreEscaped) {
    Run(LocalizeGuis_f, "localizeGuis guis/main.gui");
    const std::string out = Get("save/korvath/guis/main.gui");
    // Stops here when nothing was written, since an empty text would satisfy each of the "not
    // found" checks below.
    ASSERT_FALSE(out.empty()) << testCommon.printed;
    EXPECT_NE(out.find("rect 0, 0, 640, 480"), std::string::npos) << out;
    // A real tab and line break inside a string are written as the two-character escapes \t and
    // \n, which keeps the string on one line.
    EXPECT_NE(out.find("comment \"a\\tnote\\ntwo\""), std::string::npos) << out;
    EXPECT_NE(out.find("name \"keep\""), std::string::npos) << out;
    EXPECT_EQ(out.find("Hello"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"Quit\""), std::string::npos) << out;
    EXPECT_EQ(out.find("Yes;No"), std::string::npos) << out;

    // The same text twice gets one identifier; the dictionary file holds each text once.
    vxLangDict dict;
    // Loading the written file through the dictionary's own parser checks its syntax as well as
    // its contents.
    ASSERT_TRUE(dict.LoadFromBuffer(Get(langFile).c_str(), static_cast<int>(Get(langFile).size()), "lang"))
        << Get(langFile);
    EXPECT_EQ(dict.GetNumKeyVals(), 3);
    // AddString serves as a lookup here: a text already present gives back its identifier. The
    // count is checked before this, because a missing text would be added.
    const std::string quitId = dict.AddString("Quit");
    size_t first = out.find(quitId);
    ASSERT_NE(first, std::string::npos) << out;
    // The search resumes one character after the first hit, so it succeeds only if the identifier
    // occurs a second time.
    EXPECT_NE(out.find(quitId, first + 1), std::string::npos) << out;
    EXPECT_EQ(dict.GetString(dict.AddString("Hello\tworld")), std::string("Hello\tworld"));
}

// The printed text is not cleared between the calls, so each check searches all the output so far.
// A path leading out of the game folder is refused, and after all the refusals there is still no
// dictionary file.
TEST_F(LocalizationToolsTest, UsageAndRefusedNames) {
    Run(LocalizeGuis_f, "localizeGuis");
    Run(LocalizeGuis_f, "localizeGuis a b");
    EXPECT_NE(testCommon.printed.find("Usage: localizeGuis <all | gui>\n"), std::string::npos);
    Run(LocalizeGuis_f, "localizeGuis ../outside.gui");
    EXPECT_NE(testCommon.printed.find("must be a relative path"), std::string::npos) << testCommon.printed;
    Run(LocalizeMaps_f, "localizeMaps");
    Run(LocalizeMaps_f, "localizeMaps everything");
    EXPECT_NE(testCommon.printed.find("Invalid Command\nUsage: localizeMaps <count | dictupdate | all>\n"),
              std::string::npos)
        << testCommon.printed;
    EXPECT_FALSE(Exists(langFile));
}

TEST_F(LocalizationToolsTest, MalformedGuiWritesNothing) {
    Put("basepath/korvath/guis/broken.gui", Fixture("broken.gui"));
    Run(LocalizeGuis_f, "localizeGuis guis/broken.gui");
    EXPECT_FALSE(Exists("save/korvath/guis/broken.gui"));
    EXPECT_FALSE(Exists(langFile));
    // Must hold before the first warning is indexed. That warning has to name the line where the
    // GUI is broken.
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_NE(testCommon.warnings[0].find("line 2"), std::string::npos) << testCommon.warnings[0];

    // With every GUI, one bad file stops the whole run before the good one is written.
    Run(LocalizeGuis_f, "localizeGuis ALL");
    EXPECT_FALSE(Exists("save/korvath/guis/main.gui"));
    EXPECT_FALSE(Exists(langFile));
}

// Numbers, empty text, lone signs or points, texts with "::", GUI paths and existing identifiers
// are not for translation. The exclusion list is matched with regard to case, so "skip me" is
// still localisable when "Skip me" is excluded.
TEST_F(LocalizationToolsTest, GuiParmFilter) {
    vxList<vxStr> exclude;
    exclude.Append(vxStr("Skip me"));
    const struct {
        const char* value;
        bool localizable;
    } cases[] = {
        {"Open the door", true},
        {"1", false},
        {"-2.5", false},
        {"", false},
        {"-", false},
        {".", false},
        {"a::b", false},
        {"guis/x.gui", false},
        {"#str_01234", false},
        {"Skip me", false},
        {"skip me", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLocalizableGuiParm(c.value, exclude), c.localizable) << c.value;
    }
}

TEST_F(LocalizationToolsTest, MapModesCountUpdateAndRewrite) {
    // Kept to show byte for byte that the first two modes leave the map alone and that the backup
    // of the last one is exact.
    const std::string original = Get("basepath/korvath/maps/game/hall.map");

    Run(LocalizeMaps_f, "localizeMaps count maps/game/hall.map");
    // name and location by the class list (title follows location), gui_parm1; gui_text
    // already holds an identifier; the number, the excluded text and the path stay.
    EXPECT_NE(testCommon.printed.find("Count: 3\n"), std::string::npos) << testCommon.printed;
    EXPECT_NE(testCommon.printed.find("Localize String Count: 3\n"), std::string::npos);
    EXPECT_FALSE(Exists(langFile));
    EXPECT_EQ(Get("basepath/korvath/maps/game/hall.map"), original);

    // This mode writes the dictionary and nothing else. The file stays in place, so the "all" run
    // below starts with a dictionary already there.
    Run(LocalizeMaps_f, "localizeMaps dictupdate maps/game/hall.map");
    EXPECT_TRUE(Exists(langFile));
    EXPECT_EQ(Get("basepath/korvath/maps/game/hall.map"), original);

    Run(LocalizeMaps_f, "localizeMaps all maps/game/hall.map");
    // The map is rewritten in place, and its former contents go into a file beside it with the
    // extension "bak_loc".
    EXPECT_EQ(Get("basepath/korvath/maps/game/hall.bak_loc"), original);
    const std::string rewritten = Get("basepath/korvath/maps/game/hall.map");
    EXPECT_EQ(rewritten.find("\"Hall\""), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("Main hall"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("Open the door"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("\"title\" \"Big\""), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("\"gui_parm3\" \"Skip me\""), std::string::npos) << rewritten;
    // A value that is already an identifier is kept, so running the tool again does not replace it
    // with a new one.
    EXPECT_NE(rewritten.find("\"gui_text\" \"#str_00001\""), std::string::npos) << rewritten;
}

TEST_F(LocalizationToolsTest, MalformedMapStopsBeforeWriting) {
    Put("basepath/korvath/maps/game/truncated.map", Fixture("truncated.map"));
    // A bad map raises an error, which reaches the test as an exception, whereas a bad GUI only
    // gives a warning. The missing backup shows that the run stopped before it touched the map.
    EXPECT_THROW(Run(LocalizeMaps_f, "localizeMaps all maps/game/truncated.map"), vxTestError);
    EXPECT_FALSE(Exists(langFile));
    EXPECT_FALSE(Exists("basepath/korvath/maps/game/truncated.bak_loc"));
    ASSERT_FALSE(testCommon.errors.empty());
    EXPECT_NE(testCommon.errors[0].find("truncated.map"), std::string::npos) << testCommon.errors[0];
}

TEST_F(LocalizationToolsTest, AllMapsTestListings) {
    // The second map lies one folder deeper to show that sub-folders are searched. Its only text
    // is in gui_parm7, so it adds a line to the parameter listing and none to the name and
    // location listing at the end.
    Put("basepath/korvath/maps/game/sub/inner.map",
        "Version 2\n{\n\"classname\" \"worldspawn\"\n\"gui_parm7\" \"Inner words\"\n}\n");
    // Splits the gui_parm values into two listings, those to localise and those the filter
    // rejects. A line holds the text, its key and its map, and ends with CR LF.
    Run(LocalizeGuiParmsTest_f, "localizeGuiParmsTest");
    const std::string localized = Get("save/korvath/gui_parm_localize.csv");
    const std::string ignored = Get("save/korvath/gui_parm_nolocalize.csv");
    // Maps of sub-folders come first.
    EXPECT_EQ(localized,
              "Inner words,gui_parm7,maps/game/sub/inner.map\r\nOpen the door,gui_parm1,maps/game/hall.map\r\n");
    // Searched line by line, so other rejected values and their order don't matter here. The
    // accepted listing is compared as a whole.
    EXPECT_NE(ignored.find("-2.5,gui_parm2,maps/game/hall.map\r\n"), std::string::npos) << ignored;
    EXPECT_NE(ignored.find("Skip me,gui_parm3,maps/game/hall.map\r\n"), std::string::npos) << ignored;

    // This listing covers the keys chosen by the class list, so the gui_parm texts found above do
    // not appear in it.
    Run(LocalizeMapsTest_f, "localizeMapsTest");
    EXPECT_EQ(Get("save/korvath/map_localize.csv"),
              "Hall,name,maps/game/hall.map\r\nMain hall,location,maps/game/hall.map\r\n");
}
