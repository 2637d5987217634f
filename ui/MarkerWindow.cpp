// vxMarkerWindow: statistics and marker loading at activation, the graph image, the marker,
// hover and stop drawing, and the clicks and keys that pick a point of the demo.
#include "ui/MarkerWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// Scale and colour of each statistic's line.
const float STAT_FACTORS[4] = {0.63f, 0.504f, 5.166667f, 0.63f};
// Each word is split by PlotPoint with its low byte first, as red, green, blue, alpha. 0xFF0000FF
// is therefore opaque red and 0xFF00FFFF opaque yellow.
const uint32_t STAT_COLORS[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};

// "mm:ss" of a time counted in sixtieths of a second.
void FormatTime(char* out, size_t size, int t) { snprintf(out, size, "%.2i:%.2i", t / 3600, (t / 60) % 60); }

const vxMaterial* GuiMaterial(const char* name) {
    if (!declManager) {
        return nullptr;
    }
    const vxMaterial* mat = declManager->FindMaterial(name, true);
    if (mat) {
        mat->SetSort(-2.0f);
    }
    return mat;
}

// Edges count as inside, so a rectangle of zero size would still match its own corner. The early
// return prevents that, and a marker whose rect has no size yet can't be hit.
bool RectHasPoint(const vxRectangle& r, float x, float y) {
    if (r.w == 0.0f && r.h == 0.0f) {
        return false;
    }
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

}  // namespace

vxMarkerWindow::vxMarkerWindow(vxGuiDrawContext* context, vxUserInterfaceLocal* ui) : vxWindow(context, ui) {
    MarkerInit();
}

vxMarkerWindow::vxMarkerWindow(vxUserInterfaceLocal* ui) : vxWindow(ui) { MarkerInit(); }

vxMarkerWindow::~vxMarkerWindow() {}

vxWindow* vxMarkerWindow::Make(vxGuiDrawContext* context, vxUserInterfaceLocal* ui) {
    return new vxMarkerWindow(context, ui);
}

// Both constructors come through here. The sample array has no initializer in the class, so it is
// zeroed here; the other members start from their own defaults.
void vxMarkerWindow::MarkerInit() {
    markers.SetGranularity(16);
    memset(statSamples, 0, sizeof(statSamples));
}

bool vxMarkerWindow::ParseWindowKey(const char* key, vxParser* src) {
    if (vxStr::CompareNoCase(key, "markerMat") == 0 || vxStr::CompareNoCase(key, "markerStop") == 0) {
        vxStr matName;
        ParseString(src, matName);
        const vxMaterial* mat = GuiMaterial(matName.c_str());
        (vxStr::CompareNoCase(key, "markerMat") == 0 ? markerMaterial : stopMaterial) = mat;
        return true;
    }
    if (vxStr::CompareNoCase(key, "markerColor") == 0) {
        ParseVec4(src, markerColor);
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

// Sets a variable of a window found by name from the desktop down. Without a GUI or a desktop the
// call does nothing, so callers need no check of their own.
void vxMarkerWindow::SetChildText(const char* windowName, const char* varName, const char* value) {
    if (gui && gui->GetDesktop()) {
        gui->GetDesktop()->SetChildVariableValue(windowName, varName, value);
    }
}

// ---- activation ----

// Reads up to count whole samples, little-endian shorts; returns how many it read.
static int ReadSamples(vxFile* file, int16_t (*samples)[4], int count) {
    for (int i = 0; i < count; i++) {
        for (int s = 0; s < 4; s++) {
            short value;
            // ReadShort reports the bytes it read. If the file ends inside a sample, that sample
            // isn't counted, though its first values may already be stored.
            if (file->ReadShort(value) != 2) {
                return i;
            }
            samples[i][s] = value;
        }
    }
    return count;
}

// The file holds a four-byte count followed by samples of four shorts each, eight bytes a sample.
void vxMarkerWindow::ReadStatistics() {
    vxFile* file = fileSystem ? fileSystem->OpenFileReadDefault(statFileName.c_str()) : nullptr;
    if (!file) {
        return;
    }
    int count = 0;
    if (file->ReadInt(count) != 4) {
        count = 0;
    }
    // A negative count passes through unchanged: it skips the read and the loop below, and
    // Activate then stops because it is not above 1.
    statCount = count;
    if (count > MAX_SAMPLES) {
        statCount = MAX_SAMPLES;
    }
    if (statCount > 0) {
        // A file shorter than its count gives only the samples it holds.
        statCount = ReadSamples(file, statSamples, statCount);
        // Counts above MAX_SAMPLES are left out because there statCount is below count even when
        // the array was filled completely.
        if (statCount < count && count <= MAX_SAMPLES) {
            common->Warning("%s: %i of %i statistics samples read", statFileName.c_str(), statCount, count);
        }
    }
    // Negative values become 0, which puts them on the bottom row of the graph.
    for (int i = 0; i < statCount; i++) {
        for (int s = 0; s < 4; s++) {
            if (statSamples[i][s] < 0) {
                statSamples[i][s] = 0;
            }
        }
    }
    fileSystem->CloseFile(file);
}

void vxMarkerWindow::ReadMarkers() {
    vxStr folder = statFileName;
    folder.StripFilename();
    vxFileList* files = fileSystem ? fileSystem->ListFiles(folder.c_str(), ".tga", false, true) : nullptr;
    if (!files) {
        return;
    }
    for (int i = 0; i < files->GetNumFiles(); i++) {
        vxMarkerRecord marker;
        marker.material = GuiMaterial(files->GetFile(i));
        marker.name = files->GetFile(i);
        vxStr stem = files->GetFile(i);
        stem.StripPath();
        stem.StripFileExtension();
        // The file name without path and extension is the marker's time in sixtieths of a second:
        // "3600.tga" stands at 01:00. A name that doesn't start with a number gives 0, the left
        // end.
        marker.time = atoi(stem.c_str());
        markers.Append(marker);
    }
    fileSystem->FreeFileList(files);
}

// The caller must have checked background. The pixels are drawn in a temporary buffer and go to
// the image of the material's first stage; with no stage or no image they are dropped.
void vxMarkerWindow::UploadGraph() {
    uint8_t* buffer = new uint8_t[GRAPH_BYTES];
    DrawGraph(statSamples, statCount, buffer);
    if (background->GetNumStages() > 0) {
        if (vxImage* image = background->GetStage(0)->texture.image) {
            image->UploadScratch(buffer, GRAPH_WIDTH, GRAPH_HEIGHT);
        }
    }
    delete[] buffer;
}

void vxMarkerWindow::Activate(bool activate, vxStr& act) {
    vxWindow::Activate(activate, act);
    if (!activate) {
        return;
    }
    // Everything left from an earlier activation is reset before the first early return, so a
    // missing file leaves an empty time line and currentMarker can't index the old marker list.
    SetChildText("markerText", "text", "");
    markers.Clear();
    currentMarker = -1;
    hoverTime = -1;
    stopTime = -1;
    statFileName = gui ? gui->GetStateString("statData") : "";
    statCount = 0;
    if (statFileName.Length() == 0) {
        return;
    }
    ReadStatistics();
    // A line needs two samples, and the graph needs a background material to go into. Without
    // both, no markers are loaded either.
    if (statCount <= 1 || !background) {
        return;
    }
    ReadMarkers();
    UploadGraph();
}

// ---- the graph ----

void vxMarkerWindow::PlotPoint(int x, int y, uint8_t* buffer, uint32_t color) {
    // Row 0 of the buffer is the top, so y is flipped: x 10, y 3 gives 60 * 512 + 10 = 30730. A y
    // above 63 makes the result negative, which the unsigned cast turns into a huge index that the
    // one test below rejects.
    const unsigned int index = static_cast<unsigned int>((63 - y) * GRAPH_WIDTH + x);
    if (index > 32767u) {
        common->Warning("Out of bounds on point %i : %i", x, y);
        return;
    }
    uint8_t* pixel = buffer + index * 4;
    pixel[0] = static_cast<uint8_t>(color);
    pixel[1] = static_cast<uint8_t>(color >> 8);
    pixel[2] = static_cast<uint8_t>(color >> 16);
    pixel[3] = static_cast<uint8_t>(color >> 24);
}

// The loop steps along the longer axis, and d decides when the shorter one moves too. From (0,0)
// to (4,2), d starts at 0 and the points are (0,0), (1,0), (2,1), (3,1), (4,2).
void vxMarkerWindow::DrawLine(int x1, int y1, int x2, int y2, uint8_t* buffer, uint32_t color) {
    const int dx = abs(x2 - x1);
    const int dy = abs(y2 - y1);
    const int xs = x2 >= x1 ? 1 : -1;
    const int ys = y2 >= y1 ? 1 : -1;
    int x = x1;
    int y = y1;
    if (dx > dy) {
        int d = 2 * dy - dx;
        for (int i = 0; i <= dx; i++) {
            PlotPoint(x, y, buffer, color);
            x += xs;
            if (d > 0) {
                y += ys;
                d += 2 * dy - 2 * dx;
            } else {
                d += 2 * dy;
            }
        }
        return;
    }
    // Steep lines and exact diagonals come here with the axes swapped. When both ends are the same
    // point, the loop runs once and plots it.
    int d = 2 * dx - dy;
    for (int i = 0; i <= dy; i++) {
        PlotPoint(x, y, buffer, color);
        y += ys;
        if (d > 0) {
            x += xs;
            d += 2 * dx - 2 * dy;
        } else {
            d += 2 * dx;
        }
    }
}

void vxMarkerWindow::DrawGraph(const int16_t (*samples)[4], int count, uint8_t* buffer) {
    memset(buffer, 0, GRAPH_BYTES);
    if (count <= 1) {
        return;
    }
    // Spreads the samples over columns 0 to 511: two samples give one segment of 511 columns, 512
    // samples one column each. With more samples, several segments share a column.
    const float step = 511.0f / static_cast<float>(count - 1);
    // Starts one step to the left because the loop adds the step before drawing, which puts the
    // first sample at column 0.
    float x = -step;
    for (int i = 0; i < count - 1; i++) {
        x += step;
        const float x2 = x + step;
        // The statistics are drawn in order, so where lines cross within a segment the later one
        // covers the earlier.
        for (int s = 0; s < 4; s++) {
            const int y1 = static_cast<int>(static_cast<float>(samples[i][s]) * STAT_FACTORS[s]);
            const int y2 = static_cast<int>(static_cast<float>(samples[i + 1][s]) * STAT_FACTORS[s]);
            DrawLine(static_cast<int>(x), y1, static_cast<int>(x2), y2, buffer, STAT_COLORS[s]);
        }
    }
}

// ---- drawing ----

void vxMarkerWindow::Draw(int, float, float) {
    int len = gui ? gui->GetStateInt("loadLength") : 0;
    // The length is a divisor below, so 0 is replaced by 1.
    if (len == 0) {
        len = 1;
    }
    const vxRectangle& r = clientRect;
    if (statCount > 1 && markers.Num() > 0) {
        const float scale = r.w / static_cast<float>(len);
        const float bottom = r.y + r.h;
        for (int i = 0; i < markers.Num(); i++) {
            vxRectangle& mr = markers[i].rect;
            // Zero width means not laid out yet. With a 512 wide window and a length of 7200, time
            // 3600 lies 256 to the right of r.x; taking off 8, half the icon's width, centres the
            // icon there.
            if (mr.w == 0.0f) {
                mr.Set(static_cast<float>(markers[i].time) * scale + (r.x - 8.0f), bottom - 20.0f, 16.0f, 16.0f);
            }
            dc->DrawMaterial(mr.x, mr.y, mr.w, mr.h, markerMaterial, markerColor, 1.0f, 1.0f);
        }
    }
    const float cx = gui ? gui->CursorX() : 0.0f;
    const float cy = gui ? gui->CursorY() : 0.0f;
    // The hover band sits 10 units lower than the window's rectangle, and the width test guards
    // the division below. Outside the band hoverTime keeps its last value, which a click may still
    // use.
    if (r.w > 0.0f && cx >= r.x && cx <= r.x + r.w && cy >= r.y + 10.0f && cy <= r.y + r.h + 10.0f) {
        hoverTime = static_cast<int>((cx - r.x) / r.w * static_cast<float>(len));
        // Within 40 units of the right edge the label moves to the left of the cursor, by its own
        // width.
        const float labelX = cx > r.x + r.w - 40.0f ? cx - 40.0f : cx;
        char label[32];
        FormatTime(label, sizeof(label), hoverTime);
        dc->DrawText(label, 0.25f, 0, vxVec4(1.0f, 1.0f, 1.0f, 1.0f), vxRectangle(labelX, cy - 15.0f, 40.0f, 20.0f),
                     false, -1, false, nullptr, 0);
    }
    if (stopTime >= 0 && stopMaterial) {
        // Uses the same time scale as the markers; 16 is half the icon's size, so the icon is
        // centred on the stop time.
        const float sx = r.w * (static_cast<float>(stopTime) / static_cast<float>(len)) + (r.x - 16.0f);
        const float sy = r.y + (r.h - 32.0f) * 0.5f;
        dc->DrawMaterial(sx, sy, 32.0f, 32.0f, stopMaterial, vxVec4(1.0f, 1.0f, 1.0f, 0.65f), 1.0f, 1.0f);
    }
}

// ---- input ----

int vxMarkerWindow::MarkerUnderCursor() const {
    const float cx = gui ? gui->CursorX() : 0.0f;
    const float cy = gui ? gui->CursorY() : 0.0f;
    for (int i = 0; i < markers.Num(); i++) {
        if (RectHasPoint(markers[i].rect, cx, cy)) {
            return i;
        }
    }
    return -1;
}

void vxMarkerWindow::ShowPreview(int index) {
    SetChildText("markerBackground", "background", markers[index].name.c_str());
    SetChildText("markerBackground", "matcolor", "1 1 1 1");
    SetChildText("markerBackground", "text", "");
}

const char* vxMarkerWindow::HandleEvent(const sysEvent_t* event, bool*) {
    // Only key presses are handled; releases have value2 at 0. The returned string is the command
    // for the GUI's owner, empty for none.
    if (event->type != SYSEV_KEY || !event->value2) {
        return "";
    }
    const int key = event->value;
    if (key == K_SPACE) {
        return "cmdDemoPauseFrame";
    }
    if (key == K_MOUSE2) {
        stopTime = -1;
        SetChildText("markerText", "text", "");
        // The GUI state "currentMarker" carries a time, or -1 for no stop, whereas the member
        // currentMarker is an index into markers.
        gui->SetStateInt("currentMarker", -1);
        return "cmdDemoGotoMarker";
    }
    if (key != K_MOUSE1) {
        return "";
    }
    SetChildText("markerText", "text", "");
    const int found = MarkerUnderCursor();
    currentMarker = found;
    // A click on an icon takes that marker's exact time; elsewhere it takes the time last computed
    // under the cursor by Draw.
    stopTime = found >= 0 ? markers[found].time : hoverTime;
    gui->SetStateInt("currentMarker", stopTime);
    char caption[64];
    snprintf(caption, sizeof(caption), "Marker set at %.2i:%.2i", stopTime / 3600, (stopTime / 60) % 60);
    SetChildText("markerText", "text", caption);
    SetChildText("markerText", "visible", "1");
    if (found >= 0) {
        SetChildText("markerBackground", "matcolor", "1 1 1 1");
        SetChildText("markerBackground", "text", "");
        SetChildText("markerBackground", "background", markers[found].name.c_str());
    } else {
        SetChildText("markerBackground", "matcolor", "0 0 0 0");
        SetChildText("markerBackground", "text", "No Preview");
    }
    const float pct = gui->GetStateFloat("loadPct");
    const int len = gui->GetStateInt("loadLength");
    // The goto command is sent only for a time beyond the loaded share. With loadLength 7200 and
    // loadPct 0.5 the limit is 3600: a stop at 5400 returns the command, one at 1800 only updates
    // the state and the windows.
    if (static_cast<float>(stopTime) > static_cast<float>(len) * pct) {
        return "cmdDemoGotoMarker";
    }
    return "";
}

const char* vxMarkerWindow::HandleMouseMove(float dx, float dy) {
    const char* result = vxWindow::HandleMouseMove(dx, dy);
    // The marker under the cursor has priority for the preview. When the cursor leaves it, the
    // picked marker's image comes back, or "No Preview" if none is picked.
    const int found = MarkerUnderCursor();
    if (found >= 0) {
        ShowPreview(found);
    } else if (currentMarker == -1) {
        SetChildText("markerBackground", "matcolor", "0 0 0 0");
        SetChildText("markerBackground", "text", "No Preview");
    } else if (currentMarker < markers.Num()) {
        ShowPreview(currentMarker);
    }
    return result;
}
