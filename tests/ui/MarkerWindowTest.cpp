// The marker window: the graph's pixels and line algorithm, the statistics file (short, negative
// and huge counts), marker layout, the hover label, clicks, keys and the preview.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/files/File.h"
#include "renderer/Material.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"
#include "ui/MarkerWindow.h"

namespace {

// Checks the marker window from its static drawing functions up to a full window parsed from a
// script. The drawing tests hand a raw pixel buffer to DrawGraph or DrawLine and read it back by
// graph coordinates. The window tests replace the global file system and declaration manager with
// in-memory doubles, so statistics and marker images come from a map of paths to bytes. State keys
// must be set before Activate or a redraw, which read them, and the recording draw context shows
// what was painted.
typedef std::set<std::pair<int, int>> vxPoints;

// The (x, y) of every pixel that is not clear.
vxPoints SetPixels(const std::vector<uint8_t>& buffer) {
    vxPoints points;
    for (int i = 0; i < vxMarkerWindow::GRAPH_WIDTH * vxMarkerWindow::GRAPH_HEIGHT; i++) {
        const uint8_t* p = &buffer[i * 4];
        // One nonzero byte is enough, so a black pixel with alpha still counts as drawn.
        if (p[0] | p[1] | p[2] | p[3]) {
            // The buffer starts with the top row while y counts from the bottom: index 0 is (0,
            // 63) and index 63 * 512 is (0, 0).
            points.insert({i % 512, 63 - i / 512});
        }
    }
    return points;
}

std::vector<uint8_t> Pixel(const std::vector<uint8_t>& buffer, int x, int y) {
    // The reverse of the mapping in SetPixels. For (511, 0) the pixel index is 63 * 512 + 511 =
    // 32767, the last one in the image.
    const uint8_t* p = &buffer[((63 - y) * 512 + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Serves files from the map, so a test can change a file's bytes between two activations. A path
// not in the map opens as null, which the case of the missing statistics file depends on.
class vxStatFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    vxFile* OpenFileReadDefault(const char* path, bool, const char*) override {
        auto it = files.find(path);
        if (it == files.end()) {
            return nullptr;
        }
        const char* data = it->second.data();  // the read-only constructor
        return new vxFile_Memory(path, data, static_cast<int>(it->second.size()));
    }
    // Returns full paths, not names relative to the folder. The extension is compared with the
    // last four characters, so it must be four long including the dot, such as ".tga". The size
    // check comes first because size() - 4 would wrap on a shorter name.
    vxFileList* ListFiles(const char* folder, const char* extension, bool, bool, const char*) override {
        vxFileList* list = new vxFileList;
        list->basePath = folder;
        for (const auto& f : files) {
            const std::string& name = f.first;
            if (name.compare(0, strlen(folder), folder) == 0 && name.size() > 4 &&
                name.compare(name.size() - 4, 4, extension) == 0) {
                list->list.Append(vxStr(name.c_str()));
            }
        }
        return list;
    }
};

// Real (empty) materials: the window asks them for stages.
class vxEmptyMaterials : public vxDeclManagerDouble {
public:
    // The map holds pointers, so a material keeps its address as more names are added, and a
    // repeated name gives the same object.
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        std::unique_ptr<vxMaterial>& m = materials[name];
        if (!m) {
            m.reset(new vxMaterial);
        }
        return m.get();
    }
};

// Keeps the text and the rectangle of each draw call but not the material itself, so tests must
// recognise a drawn material by its position or size.
class vxTextRecordingContext : public vxRecordingDrawContext {
public:
    std::vector<std::string> texts;
    std::vector<vxRectangle> materials;
    int DrawText(const char* text, float, int, const vxVec4&, const vxRectangle&, bool, int, bool, vxList<int>*,
                 int) override {
        texts.push_back(text);
        return 0;
    }
    void DrawMaterial(float x, float y, float w, float h, const vxMaterial*, const vxVec4&, float, float) override {
        materials.emplace_back(x, y, w, h);
    }
};

// The count is written as given and is not checked against the samples, which lets a test build a
// header that disagrees with the data. Three samples of four values give 4 + 3 * 8 = 28 bytes.
std::string StatFile(int count, const std::vector<std::vector<int16_t>>& samples) {
    std::vector<char> bytes;
    AppendLittleEndian(bytes, count);
    for (const std::vector<int16_t>& s : samples) {
        for (int16_t value : s) {
            AppendLittleEndian(bytes, value);
        }
    }
    return std::string(bytes.begin(), bytes.end());
}

class MarkerWindowTest : public vxGuiTest {
protected:
    MarkerWindowTest() {
        files.files["demos/d1.stats"] = StatFile(3, {{10, 20, 3, -5}, {100, 0, 12, 50}, {0, 10, 0, 100}});
        // The content is irrelevant here. The marker's time, 1800, is taken from the file name.
        files.files["demos/1800.tga"] = "";
        ParseGuiText(gui, &dc,
                     "windowDef Desktop { rect 0, 0, 640, 480"
                     "  markerDef Line { rect 100, 300, 400, 40 background \"guis/graph\" markerMat \"m\""
                     "    markerStop \"s\" }"
                     "  windowDef markerText { rect 0, 0, 10, 10 text \"x\" visible 0 onAction { } }"
                     "  windowDef markerBackground { rect 0, 0, 10, 10 text \"x\" onAction { } } }",
                     "guis/m.gui");
        line = static_cast<vxMarkerWindow*>(desktop->FindChildByName("Line")->win);
    }
    // The statistics path goes into the state before the window is activated, since activation is
    // when the file is loaded.
    void Activate(const char* stats = "demos/d1.stats") {
        gui.SetStateString("statData", stats);
        vxStr act;
        line->Activate(true, act);
    }
    std::string Key(int key) {
        sysEvent_t ev = {SYSEV_KEY, key, 1, 0, nullptr};
        return line->HandleEvent(&ev, nullptr);
    }
    // Redraws from the desktop, so the child windows are drawn along with the marker line.
    void DrawAt(int time) {
        gui.SetTime(time);
        desktop->Redraw(0, 0);
    }
    vxWindow* Child(const char* name) { return desktop->FindChildByName(name)->win; }

    // Members are destroyed in reverse order, so each guard must be declared after the double it
    // points to. The other way round, the global could outlive its object.
    vxEmptyMaterials materials;
    vxScopedGlobal<vxDeclManager> materialsGuard{declManager, &materials};
    vxStatFiles files;
    vxScopedGlobal<vxFileSystem> fsGuard{fileSystem, &files};
    vxTextRecordingContext dc;
    vxMarkerWindow* line = nullptr;
};

TEST_F(MarkerWindowTest, PixelsAreLittleEndianBytesOfTheColourWord) {
    struct Case {
        int stat;
        int value;
        int y;
        // Each statistic has its own vertical scale: 100, 125, 12 and 100 reach rows 63, 63, 62
        // and 63.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, 100, 63, {0xFF, 0x00, 0x00, 0xFF}},
        {1, 125, 63, {0x00, 0xFF, 0x00, 0xFF}},
        {2, 12, 62, {0x00, 0x00, 0xFF, 0xFF}},
        {3, 100, 63, {0xFF, 0xFF, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        int16_t samples[2][4] = {};
        // Two equal samples give a flat line over the full width, so columns 0 and 511 must both
        // carry the colour.
        samples[0][c.stat] = samples[1][c.stat] = static_cast<int16_t>(c.value);
        // The other statistics lie at y 0, clear of the line under test.
        std::vector<uint8_t> buffer(vxMarkerWindow::GRAPH_BYTES, 0xAB);
        vxMarkerWindow::DrawGraph(samples, 2, buffer.data());
        EXPECT_EQ(Pixel(buffer, 0, c.y), c.bytes) << c.stat;
        EXPECT_EQ(Pixel(buffer, 511, c.y), c.bytes) << c.stat;
        // Looks at the row above, or at the one below when the line is already on the top row 63.
        // It must be clear, so the line is one pixel thick.
        EXPECT_EQ(Pixel(buffer, 256, c.y + 1 > 63 ? c.y - 1 : c.y + 1), std::vector<uint8_t>(4, 0)) << c.stat;
    }
    EXPECT_TRUE(testCommon.warnings.empty());

    // 127 of statistic 1 is y 64, above the image: skipped with a warning.
    int16_t high[2][4] = {{0, 127, 0, 0}, {0, 127, 0, 0}};
    std::vector<uint8_t> buffer(vxMarkerWindow::GRAPH_BYTES);
    vxMarkerWindow::DrawGraph(high, 2, buffer.data());
    // The check is made for each point, so both the first and the last column report the row.
    EXPECT_TRUE(WarnedWith("Out of bounds on point 0 : 64"));
    EXPECT_TRUE(WarnedWith("Out of bounds on point 511 : 64"));
}

TEST_F(MarkerWindowTest, ThreeSamplesMeetAtColumn255) {
    // The middle of three samples falls at 511 / 2, rounded down to 255.
    int16_t samples[3][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 0}};
    std::vector<uint8_t> buffer(vxMarkerWindow::GRAPH_BYTES);
    vxMarkerWindow::DrawGraph(samples, 3, buffer.data());
    const std::vector<uint8_t> red = {0xFF, 0, 0, 0xFF};
    EXPECT_EQ(Pixel(buffer, 255, 63), red);
    // The peak is where the two lines meet: the top row is red only around it.
    for (int x = 0; x < 512; x++) {
        if (Pixel(buffer, x, 63) == red) {
            // Each side drops 63 rows over about 255 columns, roughly four columns a row, so the
            // top row can be red only from 255 - 4 to 255 + 4.
            EXPECT_GE(x, 251);
            EXPECT_LE(x, 259);
        }
    }
    // Statistic 3 is drawn last, over the others along y 0, from column 0 to 511.
    EXPECT_EQ(Pixel(buffer, 0, 0), std::vector<uint8_t>({0xFF, 0xFF, 0, 0xFF}));
    EXPECT_EQ(Pixel(buffer, 511, 0), std::vector<uint8_t>({0xFF, 0xFF, 0, 0xFF}));
    EXPECT_EQ(Pixel(buffer, 128, 0), std::vector<uint8_t>({0xFF, 0xFF, 0, 0xFF}));
}

TEST_F(MarkerWindowTest, LinesIncludeBothEnds) {
    struct Case {
        int x1, y1, x2, y2;
        // A line sets one pixel per step along its longer axis and rounds the other. From (0, 0)
        // to (3, 1) the height at x 1 is 0.33, giving 0, and at x 2 it is 0.67, giving 1. Steep,
        // backward and single-point lines follow the same rule.
        vxPoints points;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {2, 2, 0, 0, {{2, 2}, {1, 1}, {0, 0}}},
        {5, 7, 5, 7, {{5, 7}}},
        {10, 3, 6, 3, {{10, 3}, {9, 3}, {8, 3}, {7, 3}, {6, 3}}},
    };
    for (const Case& c : cases) {
        // Starts out zeroed, so SetPixels finds the line's own pixels and nothing else.
        std::vector<uint8_t> buffer(vxMarkerWindow::GRAPH_BYTES);
        vxMarkerWindow::DrawLine(c.x1, c.y1, c.x2, c.y2, buffer.data(), 0xFFFFFFFFu);
        EXPECT_EQ(SetPixels(buffer), c.points) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(MarkerWindowTest, StatisticsFileCounts) {
    struct Case {
        const char* what;
        std::string bytes;
        // The expected count follows the bytes really present when the header promises more: 5
        // promised and 2 stored gives 2, and a trailing part of a sample is dropped. The huge
        // count would overflow an int if multiplied by 8 bytes. A negative count is kept as it is,
        // and a header cut short reads as 0.
        int samples;
    } cases[] = {
        {"three", StatFile(3, {{10, 20, 3, -5}, {100, 0, 12, 50}, {0, 10, 0, 100}}), 3},
        {"short", StatFile(5, {{1, 1, 1, 1}, {2, 2, 2, 2}}), 2},
        {"huge", StatFile(0x7fffffff, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}), 3},
        {"negative", StatFile(-4, {{1, 1, 1, 1}}), -4},
        {"half a count", std::string("\x01\x00", 2), 0},
        {"half a sample", StatFile(2, {{1, 1, 1, 1}}) + std::string("\x02\x00\x02", 3), 1},
    };
    for (const Case& c : cases) {
        files.files["demos/d1.stats"] = c.bytes;
        Activate();
        EXPECT_EQ(line->NumSamples(), c.samples) << c.what;
    }
    files.files["demos/d1.stats"] = StatFile(3, {{10, 20, 3, -5}, {100, 0, 12, 50}, {0, 10, 0, 100}});
    Activate();
    EXPECT_EQ(line->Sample(0)[3], 0);  // negative statistics become 0
    EXPECT_EQ(line->Sample(1)[0], 100);
    Activate("demos/missing.stats");
    // Follows a good load, so old samples must be thrown away. The markers go too, although
    // demos/1800.tga is still in the folder.
    EXPECT_EQ(line->NumSamples(), 0);
    EXPECT_EQ(line->NumMarkers(), 0);
}

TEST_F(MarkerWindowTest, MarkersClicksAndKeys) {
    EXPECT_EQ(line->MarkerColor(), vxVec4(1, 1, 1, 1));
    Activate();
    ASSERT_EQ(line->NumMarkers(), 1);
    EXPECT_EQ(line->GetMarker(0).time, 1800);
    gui.SetStateInt("loadLength", 3600);
    gui.SetStateFloat("loadPct", 0.25f);
    DrawAt(16);
    // The marker sits at 1800 / 3600 of the line: 100 + 400 * 0.5 = 300, less half its width of 16
    // gives 292. Its top is the line's middle, 300 + 40 / 2 = 320.
    const vxRectangle& r = line->GetMarker(0).rect;
    EXPECT_EQ(vxVec4(r.x, r.y, r.w, r.h), vxVec4(292, 320, 16, 16));
    // Laid out once: a new length does not move it.
    gui.SetStateInt("loadLength", 7200);
    DrawAt(32);
    EXPECT_EQ(line->GetMarker(0).rect.x, 292);
    // Put back because the stop point below is still worked out from the current length, unlike
    // the marker's rectangle.
    gui.SetStateInt("loadLength", 3600);

    // Hovering previews the marker only.
    gui.SetCursor(300, 325);
    line->HandleMouseMove(0, 0);
    EXPECT_STREQ(Child("markerBackground")->backGroundName.c_str(), "demos/1800.tga");
    // The default comes back, so hovering has not written the key.
    EXPECT_STREQ(gui.GetStateString("currentMarker", "none"), "none");

    EXPECT_EQ(Key(K_MOUSE1), "cmdDemoGotoMarker");  // 1800 > 3600 * 0.25
    EXPECT_EQ(line->CurrentMarker(), 0);
    EXPECT_EQ(line->StopTime(), 1800);
    EXPECT_STREQ(gui.GetStateString("currentMarker"), "1800");
    // Times count 60 to the second: 1800 / 60 is 30 seconds.
    EXPECT_STREQ(Child("markerText")->text.c_str(), "Marker set at 00:30");
    EXPECT_TRUE(Child("markerText")->visible);
    EXPECT_EQ(Child("markerBackground")->matColor.Value(), vxVec4(1, 1, 1, 1));

    // Forgets the earlier draws, so the search below can only find this frame's stop point.
    dc.materials.clear();
    DrawAt(48);
    // The stop point: half way along the line, 32 x 32, centred on the line's height.
    auto stop = std::find_if(dc.materials.begin(), dc.materials.end(),
                             [](const vxRectangle& m) { return m.w == 32 && m.h == 32; });
    ASSERT_NE(stop, dc.materials.end());
    // The centre is 100 + 200 = 300 across and 320 down. Taking off half of 32 gives 284 and 304.
    EXPECT_EQ(vxVec4(stop->x, stop->y, stop->w, stop->h), vxVec4(400 * 0.5f + 84, 304, 32, 32));

    EXPECT_EQ(Key(K_SPACE), "cmdDemoPauseFrame");
    EXPECT_EQ(line->StopTime(), 1800);
    EXPECT_EQ(Key(K_MOUSE2), "cmdDemoGotoMarker");
    // The second mouse button removes the stop: time, state key and label are all reset, yet the
    // go-to command is still returned.
    EXPECT_EQ(line->StopTime(), -1);
    EXPECT_STREQ(gui.GetStateString("currentMarker"), "-1");
    EXPECT_STREQ(Child("markerText")->text.c_str(), "");
    EXPECT_EQ(Key('a'), "");
    // The third value is 0 for a released key, and a release gives no command.
    sysEvent_t release = {SYSEV_KEY, K_MOUSE1, 0, 0, nullptr};
    EXPECT_STREQ(line->HandleEvent(&release, nullptr), "");
}

TEST_F(MarkerWindowTest, HoverLabelAndClickAwayFromMarkers) {
    // Before the cursor ever crossed the line a click stops at -1.
    gui.SetCursor(5, 5);
    EXPECT_EQ(Key(K_MOUSE1), "");
    EXPECT_STREQ(Child("markerText")->text.c_str(), "Marker set at 00:00");
    EXPECT_STREQ(gui.GetStateString("currentMarker"), "-1");
    EXPECT_STREQ(Child("markerBackground")->text.c_str(), "No Preview");

    gui.SetStateInt("loadLength", 216000);
    gui.SetCursor(300, 320);
    dc.texts.clear();
    DrawAt(16);
    // The cursor is 200 of 400 units along the line, so the time is 216000 / 2 = 108000. At 60 to
    // the second that is 1800 seconds, shown as 30:00.
    EXPECT_EQ(line->HoverTime(), 108000);
    EXPECT_NE(std::find(dc.texts.begin(), dc.texts.end(), "30:00"), dc.texts.end());
}

}  // namespace
