// Console drawing, recorded through a render-system double: the open console's background,
// version line, text rows and input line for a known state, the scrolled-back caret row, the
// completion highlight, the notify lines, the slide, the overlays, and the edit line's own
// drawing (scrolling, colour escapes at the left edge, the blinking cursor).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Color.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/ConsoleLocal.h"
#include "framework/EditLine.h"
#include "framework/EventLoop.h"
#include "framework/KeyInput.h"
#include "framework/decls/DeclManager.h"
#include "renderer/RenderSystem.h"
#include "sound/SoundSystem.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/NullSound.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Stand-ins for materials: only their addresses matter.
char materialTags[4];
// The order matters: the first three are the names the console asks for, and the fourth slot takes
// whatever else is looked up.
const char* const MATERIAL_NAMES[] = {"textures/bigchars", "_white", "console", "other"};

// The result is an address inside a char array presented as a material: it can be compared but
// must never be dereferenced.
const vxMaterial* MaterialFor(int index) { return reinterpret_cast<const vxMaterial*>(&materialTags[index]); }

// Turns a pointer back into a short word for the recorded text. "?" means a pointer from outside
// the four slots, which a failing comparison then shows.
std::string MaterialName(const vxMaterial* material) {
    for (int i = 0; i < 4; i++) {
        if (material == MaterialFor(i)) {
            return i == 0 ? "font" : MATERIAL_NAMES[i];
        }
    }
    return material ? "?" : "null";
}

class vxMaterialDeclManager : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char* name, bool) override {
        for (int i = 0; i < 3; i++) {
            if (strcmp(name, MATERIAL_NAMES[i]) == 0) {
                return MaterialFor(i);
            }
        }
        return MaterialFor(3);
    }
    void MediaPrint(const char*, ...) override {}
};

// Keeps every 2D call as one line of text.
class vxRecordingRenderSystem : public vxRenderSystem {
public:
    std::vector<std::string> calls;

    void Init() override {}
    void Shutdown() override {}
    void InitOpenGL() override {}
    void ShutdownOpenGL() override {}
    bool IsOpenGLRunning() const override { return true; }
    bool IsFullScreen() const override { return false; }
    int GetScreenWidth() const override { return 640; }
    int GetScreenHeight() const override { return 480; }
    void SetColor(const vxVec4& rgba) override { SetColor4(rgba.x, rgba.y, rgba.z, rgba.w); }
    // %g drops trailing zeros, so 1.0f is recorded as "1" and 0.5f as "0.5"; expected strings must
    // be written the same way.
    void SetColor4(float r, float g, float b, float a) override { Add("color %g %g %g %g", r, g, b, a); }
    void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        const vxMaterial* material) override {
        Add("pic %g %g %g %g %g %g %g %g %s", x, y, w, h, s1, t1, s2, t2, MaterialName(material).c_str());
    }
    void DrawSmallString(int x, int y, const char* string, const vxVec4& color, bool forceColor,
                         const vxMaterial* material) override {
        // The number before the material name is forceColor as 0 or 1, after the four colour
        // parts: a forced white line ends in "1 1 1 1 1 font".
        Add("small %d %d \"%s\" %g %g %g %g %d %s", x, y, string, color.x, color.y, color.z, color.w,
            forceColor ? 1 : 0, MaterialName(material).c_str());
    }
    void DrawSmallChar(int x, int y, int ch, const vxMaterial* material) override {
        // Codes 33 to 126 are recorded as the character itself, others as a number: a space
        // becomes #32 and the insert cursor #10, which would otherwise put a line feed into the
        // record.
        if (ch > 32 && ch < 127) {
            Add("char %d %d %c %s", x, y, ch, MaterialName(material).c_str());
        } else {
            Add("char %d %d #%d %s", x, y, ch, MaterialName(material).c_str());
        }
    }
    void DrawBigString(int x, int y, const char* string, const vxVec4& color, bool forceColor,
                       const vxMaterial* material) override {
        Add("big %d %d \"%s\" %g %g %g %g %d %s", x, y, string, color.x, color.y, color.z, color.w, forceColor ? 1 : 0,
            MaterialName(material).c_str());
    }
    void PrintMemInfo(memoryReport_t*) override {}
    void BeginFrame(int, int) override {}
    void EndFrame(int*, int*) override {}
    // The console draws through none of these.
    vxRenderWorld* AllocRenderWorld() override { return nullptr; }
    void FreeRenderWorld(vxRenderWorld*) override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    bool RegisterFont(const char*, fontInfoEx_t&) override { return false; }
    void DrawStretchPicVerts(const vxDrawVert*, const int*, int, int, const vxMaterial*, bool, float, float, float,
                             float) override {}
    void DrawStretchTri(const vxVec2&, const vxVec2&, const vxVec2&, const vxVec2&, const vxVec2&, const vxVec2&,
                        const vxMaterial*) override {}
    void GlobalToNormalizedDeviceCoordinates(const vxVec3&, vxVec3&) override {}
    void GetGLSettings(int& width, int& height) override { width = 640, height = 480; }
    void DrawBigChar(int, int, int, const vxMaterial*) override {}
    void WriteDemoPics() override {}
    void DrawDemoPics() override {}
    void TakeScreenshot(int, int, const char*, int, renderView_t*) override {}
    void CropRenderSize(int, int, bool, bool) override {}
    void CaptureRenderToImage(const char*) override {}
    void CaptureRenderToFile(const char*, bool) override {}
    void UnCrop() override {}
    bool UploadImage(const char*, const unsigned char*, int, int) override { return false; }
    void FinishFrame(unsigned char*, int*, int*) override {}

    // The calls that start with the prefix.
    std::vector<std::string> Matching(const char* prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.compare(0, strlen(prefix), prefix) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

private:
    // The format attribute counts the hidden this pointer as argument 1, so fmt is 2 and the
    // values start at 3.
    void Add(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) {
        char text[1024];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        calls.push_back(text);
    }
};

// Hands out a fixed list of decoders.
class vxDecoderSoundSystem : public vxNullSoundSystem {
public:
    std::vector<soundDecoderInfo_t> decoders;

    int GetSoundDecoderInfo(int index, soundDecoderInfo_t& info) override {
        // Steps to the entry after index: -1 yields entry 0, and with four decoders index 3 yields
        // -1, the end, leaving info untouched.
        const int next = index + 1;
        if (next >= static_cast<int>(decoders.size())) {
            return -1;
        }
        info = decoders[static_cast<size_t>(next)];
        return next;
    }
};

const char* const WHITE = "color 1 1 1 1";
const char* const CYAN = "color 0 1 1 1";
const char* const OVERLAYS[] = {"com_showFPS", "com_showMemoryUsage", "com_showAsyncStats", "com_showSoundDecoders"};

void NoCommand(const vxCmdArgs&) {}

class ConsoleDrawTest : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the two doubles exist before
    // the globals below are pointed at them and outlive those scopes.
    vxRecordingRenderSystem render;
    vxMaterialDeclManager decls;
    std::unique_ptr<vxConsoleLocal> con;
    vxScopedGlobal<vxRenderSystem> useRender{renderSystem, &render};
    vxScopedGlobal<vxDeclManager> useDecls{declManager, &decls};

    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        vxKeyTable::Init();
        for (const char* overlay : OVERLAYS) {
            cvarSystem->SetCVarBool(overlay, false);
        }
        cvarSystem->SetCVarString("con_speed", "3");
        cvarSystem->SetCVarString("con_notifyTime", "3");
        cvarSystem->SetCVarBool("con_noPrint", true);
        // Tic 0 lies in the visible half of the cursor's blink, so tests that expect a cursor find
        // it.
        com_ticNumber = 0;
        frameTime = 10000;
        con.reset(new vxConsoleLocal);
        con->Init();
        con->LoadGraphics();
        testCommon.Reset();
    }
    void TearDown() override {
        for (const char* overlay : OVERLAYS) {
            cvarSystem->SetCVarBool(overlay, false);
        }
        cvarSystem->SetCVarBool("con_noPrint", true);
        con->Shutdown();
        // A test may leave the page key down or overwrite mode on; both are undone before the key
        // table shuts down.
        vxKeyTable::Key_Event(K_PGUP, false);
        vxKeyTable::SetOverwriteMode(false);
        vxKeyTable::Shutdown();
        com_ticNumber = 0;
        frameTime = 0;
    }

    // Open at half height, without sliding.
    void OpenHalf() {
        con->consoleOpen = true;
        // Equal fractions leave nothing to slide, so the first Draw already shows the final
        // height.
        con->shownFraction = con->targetFraction = 0.5f;
        con->fractionTime = frameTime;
    }
    // Builds the records of text that the console draws one character at a time, 8 units apart.
    // Colour escapes must be left out of text, since they would be expected as visible characters.
    static std::vector<std::string> Chars(int x, int y, const char* text) {
        std::vector<std::string> calls;
        for (int i = 0; text[i]; i++, x += 8) {
            char call[64];
            if (text[i] == ' ') {
                snprintf(call, sizeof(call), "char %d %d #32 font", x, y);
            } else {
                snprintf(call, sizeof(call), "char %d %d %c font", x, y, text[i]);
            }
            calls.push_back(call);
        }
        return calls;
    }
    static void Append(std::vector<std::string>& to, const std::vector<std::string>& from) {
        to.insert(to.end(), from.begin(), from.end());
    }
};

TEST_F(ConsoleDrawTest, LoadGraphicsFindsTheThreeMaterials) {
    EXPECT_EQ(con->charSetMaterial, MaterialFor(0));
    EXPECT_EQ(con->whiteMaterial, MaterialFor(1));
    EXPECT_EQ(con->consoleMaterial, MaterialFor(2));
}

TEST_F(ConsoleDrawTest, OpenConsoleDrawsBackgroundVersionTextAndInputLine) {
    // The escape ^2 changes the colour and is not drawn. The last line feed moves on to an empty
    // line, which takes the bottom row.
    con->Print("hello\n^2green\n");
    OpenHalf();
    con->Draw(false);

    std::vector<std::string> expected = {
        "pic 0 0 640 238 0 0.5 1 1 console",
        CYAN,
        "pic 0 238 640 2 0 0 0 0 _white",
        CYAN,
    };
    // The version line ends at column 80, 24 units above the bottom.
    Append(expected, Chars(8 * (80 - 43), 216, "RavavIvoz Quolm3 1.5.6 MesaGL AmigaOS4.1305"));
    expected.push_back(WHITE);
    // Bottom row (the empty current line) at 192, then upward in steps of 16.
    expected.push_back("color 0 1 0 1");
    Append(expected, Chars(8, 176, "green"));
    expected.push_back(CYAN);
    Append(expected, Chars(8, 160, "hello"));
    // The prompt and the empty input line with its cursor (character 10 in insert mode).
    expected.push_back(CYAN);
    expected.push_back("char 8 208 ] font");
    expected.push_back("small 16 208 \"\" 1 1 1 1 0 font");
    expected.push_back("char 16 208 #10 font");
    expected.push_back(CYAN);
    EXPECT_EQ(render.calls, expected);
    EXPECT_EQ(con->visibleHeight, 240);
}

TEST_F(ConsoleDrawTest, ScrolledBackTextShowsTheCaretRow) {
    con->Print("one\ntwo\nthree\n");
    con->displayLine = con->currentLine - 1;
    OpenHalf();
    con->Draw(false);
    const std::vector<std::string> carets = render.Matching("char ");
    std::vector<std::string> expected;
    for (int x = 8; x <= 616; x += 32) {
        char call[64];
        snprintf(call, sizeof(call), "char %d 192 ^ font", x);
        expected.push_back(call);
    }
    // The caret row follows the version line's 43 characters; "three" moves up to 176.
    ASSERT_GE(carets.size(), 43u + 20u + 5u);
    EXPECT_EQ(std::vector<std::string>(carets.begin() + 43, carets.begin() + 63), expected);
    EXPECT_EQ(std::vector<std::string>(carets.begin() + 63, carets.begin() + 68), Chars(8, 176, "three"));
}

TEST_F(ConsoleDrawTest, PendingCompletionIsHighlighted) {
    // Both names share "tstdraw_" and differ right after it, so the first completion can add
    // nothing to what was typed and there is nothing to highlight.
    cmdSystem->AddCommand("tstdraw_alpha", NoCommand, CMDF_SYSTEM, "");
    cmdSystem->AddCommand("tstdraw_beta", NoCommand, CMDF_SYSTEM, "");
    OpenHalf();
    con->inputLine.SetBuffer("tstdraw_");
    con->inputLine.AutoComplete();
    con->Draw(false);
    EXPECT_TRUE(render.Matching("color 0.8").empty());

    // Cycling shows a whole name beyond the confirmed 8 characters.
    render.calls.clear();
    con->inputLine.AutoComplete();
    // Taken from the buffer, so the test does not depend on which name comes first.
    // "tstdraw_alpha" alone would give 13 - 8 = 5 and a bar 40 wide.
    const int extra = static_cast<int>(strlen(con->inputLine.GetBuffer())) - 8;
    ASSERT_GT(extra, 0);
    con->Draw(false);
    // The command system outlives this test, so the names are removed before the assertions on the
    // drawing can end it early.
    cmdSystem->RemoveCommand("tstdraw_alpha");
    cmdSystem->RemoveCommand("tstdraw_beta");
    char highlight[128];
    // The input text starts at 16, so the bar begins behind the 8 confirmed characters at 16 + 64
    // = 80. Its top at 210 is 2 units below that of the text at 208.
    snprintf(highlight, sizeof(highlight), "pic 80 210 %d 14 0 0 0 0 _white", 8 * extra);
    const std::vector<std::string> pics = render.Matching("pic ");
    ASSERT_EQ(pics.size(), 3u);
    EXPECT_EQ(pics[2], highlight);
    EXPECT_EQ(render.Matching("color 0.8 0.2 0.2 0.45").size(), 1u);
}

TEST_F(ConsoleDrawTest, ForcedFullScreenCoversTheScreen) {
    con->Draw(true);
    EXPECT_TRUE(con->Active());
    const std::vector<std::string> pics = render.Matching("pic ");
    ASSERT_GE(pics.size(), 2u);
    EXPECT_EQ(pics[0], "pic 0 0 640 478 0 1 1 1 console");
    EXPECT_EQ(pics[1], "pic 0 478 640 2 0 0 0 0 _white");
    // The prompt keeps its distance of 32 units from the bottom: 480 - 32 = 448 here, 240 - 32 =
    // 208 at half height.
    EXPECT_EQ(render.Matching("char 8 448 ]").size(), 1u);
}

TEST_F(ConsoleDrawTest, NothingIsDrawnBeforeLoadGraphics) {
    // This console gets Init but no LoadGraphics, so its materials have not been looked up.
    con.reset(new vxConsoleLocal);
    con->Init();
    con->Print("text\n");
    cvarSystem->SetCVarBool("com_showFPS", true);
    cvarSystem->SetCVarBool("com_showMemoryUsage", true);
    // Notify lines are switched on along with the two overlays, so that these paths too get their
    // chance to draw without materials.
    cvarSystem->SetCVarBool("con_noPrint", false);
    OpenHalf();
    // The frame rate overlay stays silent for its first four frames, so a single pass would not
    // reach its drawing.
    for (int i = 0; i < 6; i++) {
        con->Draw(false);
        con->Draw(true);
    }
    EXPECT_TRUE(render.calls.empty());
}

TEST_F(ConsoleDrawTest, NotifyLinesShowRecentTextWhileClosed) {
    // With con_notifyTime at 3 seconds, the draw at 5000 finds "old" 4000 ms old and expired, but
    // "new" 2000 ms old and still shown.
    frameTime = 1000;
    con->Print("old\n");
    frameTime = 3000;
    con->Print("new\n");
    frameTime = 5000;
    con->Draw(false);
    EXPECT_TRUE(render.calls.empty());  // con_noPrint 1

    cvarSystem->SetCVarBool("con_noPrint", false);
    con->Draw(false);
    std::vector<std::string> expected = {WHITE, CYAN};
    Append(expected, Chars(8, 0, "new"));
    expected.push_back(CYAN);
    EXPECT_EQ(render.calls, expected);

    // Closing clears them.
    render.calls.clear();
    con->Close();
    con->Draw(false);
    // No time has passed since the last draw, so "new" would still appear if Close had not cleared
    // it. Just the two colour calls are left.
    EXPECT_EQ(render.calls, (std::vector<std::string>{WHITE, CYAN}));
}

TEST_F(ConsoleDrawTest, SlidesTowardTheTarget) {
    con->consoleOpen = true;
    con->targetFraction = 0.5f;
    con->fractionTime = frameTime;
    frameTime += 100;
    con->Draw(false);
    // A con_speed of 3 means three screen heights a second, so 100 ms move the console by 0.3.
    EXPECT_NEAR(con->shownFraction, 0.3f, 1e-6f);
    // The time has to move along with the fraction, or the next Draw would count these 100 ms
    // again.
    EXPECT_EQ(con->fractionTime, frameTime);
    // 67 ms would add 0.201 and reach 0.501, so the slide has to stop exactly at the target.
    frameTime += 67;
    con->Draw(false);
    EXPECT_EQ(con->shownFraction, 0.5f);

    // Closing slides back; at a speed of 0.1 or less it jumps.
    con->targetFraction = 0.0f;
    cvarSystem->SetCVarString("con_speed", "0.1");
    con->Draw(false);
    EXPECT_EQ(con->shownFraction, 0.0f);
}

TEST_F(ConsoleDrawTest, HeldPageKeyRepeatsAfterTwoHundredMilliseconds) {
    for (int i = 0; i < 40; i++) {
        con->Print("line\n");
    }
    OpenHalf();
    vxKeyTable::Key_Event(K_PGUP, true);
    // The repeat delay is measured on the event loop's clock, not on frameTime, so both settings
    // start from its present value.
    con->pageKeyTime = eventLoop->Milliseconds();
    con->Draw(false);
    EXPECT_EQ(con->displayLine, 40);
    con->pageKeyTime = eventLoop->Milliseconds() - 250;
    // If the clock stood at 249, subtracting 250 would give the reserved -1.
    if (con->pageKeyTime == -1) {
        con->pageKeyTime = -2;  // -1 means no page key was pressed
    }
    con->Draw(false);
    con->Draw(false);
    // Each of the last two draws scrolls two lines back: 40 - 2 * 2 = 36.
    EXPECT_EQ(con->displayLine, 36);
}

TEST_F(ConsoleDrawTest, FrameRateOverlay) {
    struct Case {
        int durations[4];
        int fps;
    };
    // The rate is rounded from the sum of four durations: 4 * 1000 / 64 = 62.5 gives 63. A sum of
    // 0 has to count as 1 ms, giving 4000 without a division by zero.
    const Case cases[] = {
        {{16, 16, 16, 16}, 63}, {{0, 0, 0, 0}, 4000}, {{100, 100, 100, 100}, 10}, {{1, 2, 3, 4}, 400}};
    for (const Case& c : cases) {
        EXPECT_EQ(vxConsoleLocal::FrameRateFromDurations(c.durations), c.fps);
    }

    // Nothing during the first four frames, then one big right-aligned line in white.
    cvarSystem->SetCVarBool("com_showFPS", true);
    for (int i = 0; i < 4; i++) {
        con->Draw(false);
    }
    EXPECT_TRUE(render.calls.empty());
    con->Draw(false);
    const std::vector<std::string> big = render.Matching("big ");
    ASSERT_EQ(big.size(), 1u);
    int x = 0, y = 0;
    char text[64] = "";
    ASSERT_EQ(sscanf(big[0].c_str(), "big %d %d \"%63[^\"]\"", &x, &y, text), 3);
    // Big characters are 16 units wide and the line ends at 635: a text of 5 characters starts at
    // 635 - 80 = 555.
    EXPECT_EQ(x, 635 - 16 * static_cast<int>(strlen(text)));
    EXPECT_EQ(y, 2);
    EXPECT_NE(strstr(text, "fps"), nullptr);
    EXPECT_NE(big[0].find("1 1 1 1 1 font"), std::string::npos);
}

TEST_F(ConsoleDrawTest, MemoryAndDecoderOverlaysStackDownward) {
    vxDecoderSoundSystem sounds;
    soundDecoderInfo_t half;
    half.name = "music/a";
    half.format = "ogg";
    half.numChannels = 2;
    // The sample count covers both channels, so one channel has 220500; the 110250 played so far
    // are the 50% expected below.
    half.num44kHzSamples = 441000;
    half.numBytes = 204800;
    half.lastVolume = 0.5f;
    half.start44kHzTime = 1000;
    half.current44kHzTime = 1000 + 110250;
    soundDecoderInfo_t loop = half;
    loop.name = "loop";
    loop.format = "wav";
    loop.looping = true;
    loop.lastVolume = 1.0f;
    loop.numBytes = 1500;
    // One full pass plus 44100 samples: a looping sound wraps around, and 44100 / 220500 is 20%.
    loop.current44kHzTime = loop.start44kHzTime + 220500 + 44100;
    soundDecoderInfo_t ended = loop;
    ended.name = "ended";
    // With the same times but no looping, the position lies past the end and is held at 100%.
    ended.looping = false;
    soundDecoderInfo_t empty = half;
    empty.name = "empty";
    // Without channels there is no length per channel to divide by; the overlay has to show 100%
    // instead.
    empty.numChannels = 0;
    sounds.decoders = {half, loop, ended, empty};
    vxSoundSystem* savedSoundSystem = soundSystem;
    soundSystem = &sounds;

    cvarSystem->SetCVarBool("com_showMemoryUsage", true);
    cvarSystem->SetCVarBool("com_showSoundDecoders", true);
    con->Draw(false);
    // Put back before the assertions, since a failed ASSERT would leave the global pointing at the
    // local sounds.
    soundSystem = savedSoundSystem;

    const std::vector<std::string> lines = render.Matching("small ");
    ASSERT_EQ(lines.size(), 6u);
    int x = 0, y = 0;
    char text[256] = "";
    ASSERT_EQ(sscanf(lines[0].c_str(), "small %d %d \"%255[^\"]\"", &x, &y, text), 3);
    EXPECT_EQ(strncmp(text, "total allocated memory: ", 24), 0) << text;
    EXPECT_EQ(x, 635 - 8 * static_cast<int>(strlen(text)));
    EXPECT_EQ(y, 2);
    ASSERT_EQ(sscanf(lines[1].c_str(), "small %d %d \"%255[^\"]\"", &x, &y, text), 3);
    EXPECT_EQ(strncmp(text, "frame alloc: ", 13), 0) << text;
    EXPECT_NE(strstr(text, "kB  frame free: "), nullptr) << text;
    EXPECT_EQ(y, 22);

    EXPECT_EQ(lines[2], "small 0 42 \"  0:  50% (0.50) ogg: music/a (200kB)\" 1 1 1 1 1 font");
    EXPECT_EQ(lines[3], "small 0 62 \"  1:  20% (1.00) wav: loop (1kB)\" 1 1 1 1 1 font");
    EXPECT_EQ(lines[4], "small 0 82 \"  2: 100% (1.00) wav: ended (1kB)\" 1 1 1 1 1 font");
    EXPECT_EQ(lines[5], "small 0 102 \"  3: 100% (0.50) ogg: empty (200kB)\" 1 1 1 1 1 font");
}

TEST_F(ConsoleDrawTest, NetworkOverlayIsEmptyWithoutAGame) {
    cvarSystem->SetCVarBool("com_showAsyncStats", true);
    con->Draw(false);
    EXPECT_TRUE(render.calls.empty());
}

//
// The edit line's own drawing
//

// Types text into a line of the given width and draws it at (100, 50).
std::vector<std::string> DrawTyped(vxRecordingRenderSystem& render, int width, const char* text) {
    // Each call uses a new line and types through CharEvent, so the cursor ends up behind the last
    // character.
    vxEditLine line;
    line.SetWidthInChars(width);
    for (const char* c = text; *c; c++) {
        line.CharEvent(static_cast<unsigned char>(*c));
    }
    render.calls.clear();
    line.Draw(100, 50, true, MaterialFor(0));
    return render.calls;
}

TEST_F(ConsoleDrawTest, EditLineDrawsTheScrolledPartAndTheCursor) {
    struct Case {
        const char* name;
        int width;
        std::string text;
        const char* drawn;
        int cursorX;
    };
    // The three long texts have 30 characters. A width of 10 leaves 9 beside the cursor, so
    // drawing would start at index 21. In the third case that is the caret of "^1", and both
    // characters are skipped, leaving 7; in the fourth it is the "2" of "^2", leaving 8.
    const Case cases[] = {
        {"fits", 10, "abc", "abc", 100 + 8 * 3},
        // The drawn part ends at the cursor.
        {"scrolled", 10, "abcdefghijklmnopqrstuvwxyz0123", "vwxyz0123", 100 + 8 * 9},
        // An escape at the left edge is skipped whole, never cut in half.
        {"escape at the edge", 10, "abcdefghijklmnopqrstu^13456789", "3456789", 100 + 8 * 7},
        {"escape code at the edge", 10, "abcdefghijklmnopqrst^234567890", "34567890", 100 + 8 * 8},
        // Escapes take no room on screen.
        {"escape before the cursor", 20, "ab^3cd", "ab^3cd", 100 + 8 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& text = c.text;
        const std::vector<std::string> calls = DrawTyped(render, c.width, text.c_str());
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], std::string("small 100 50 \"") + c.drawn + "\" 1 1 1 1 0 font");
        char cursor[64];
        snprintf(cursor, sizeof(cursor), "char %d 50 #10 font", c.cursorX);
        EXPECT_EQ(calls[1], cursor);
    }
}

TEST_F(ConsoleDrawTest, EditLineCursorBlinksAndShowsTheMode) {
    EXPECT_EQ(DrawTyped(render, 10, "ab").size(), 2u);
    // The cursor is drawn at tics 0 and 32 but not at 16, where the text call is left alone.
    com_ticNumber = 16;
    EXPECT_EQ(DrawTyped(render, 10, "ab").size(), 1u);
    com_ticNumber = 32;
    vxKeyTable::SetOverwriteMode(true);
    const std::vector<std::string> calls = DrawTyped(render, 10, "ab");
    ASSERT_EQ(calls.size(), 2u);
    // Two characters of 8 units put the cursor at 100 + 16 = 116; character 11 marks overwrite
    // mode where insert mode has 10.
    EXPECT_EQ(calls[1], "char 116 50 #11 font");
}

TEST_F(ConsoleDrawTest, EditLineTooWideToDrawIsAnError) {
    std::string full(255, 'x');
    // The text is the same in both calls and just the width differs, so it is the width of 300
    // that brings the error.
    EXPECT_NO_THROW(DrawTyped(render, 255, full.c_str()));
    try {
        DrawTyped(render, 300, full.c_str());
        // Reached when Draw did not throw; without it the test would pass, as the catch block with
        // its checks is skipped.
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& error) {
        EXPECT_FALSE(error.fatal);
        EXPECT_NE(std::string(error.what()).find("drawLen >= MAX_EDIT_LINE"), std::string::npos);
    }
}

}  // namespace
