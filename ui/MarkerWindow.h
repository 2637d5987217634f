// vxMarkerWindow: the time line of a recorded demo. Draws a graph of four logged statistics into
// its background image, shows the marker images found beside the statistics file, the time
// under the cursor and the picked stop point, and hands the demo commands to the GUI's owner.
#ifndef VX_UI_MARKERWINDOW_H
#define VX_UI_MARKERWINDOW_H

#include <cstdint>

#include "ui/Window.h"

struct vxMarkerRecord {
    int time = 0;
    const vxMaterial* material = nullptr;  // not owned
    vxStr name;                            // the image's path, the material's name
    vxRectangle rect;                      // laid out at the first draw, then kept
};

class vxMarkerWindow : public vxWindow {
public:
    static constexpr int MAX_SAMPLES = 7200;
    static constexpr int GRAPH_WIDTH = 512;
    static constexpr int GRAPH_HEIGHT = 64;
    static constexpr int GRAPH_BYTES = GRAPH_WIDTH * GRAPH_HEIGHT * 4;

    vxMarkerWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    explicit vxMarkerWindow(vxUserInterfaceLocal* gui);
    ~vxMarkerWindow() override;

    // The constructor the window parser uses for "markerDef".
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);

    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    void Activate(bool activate, vxStr& act) override;
    void Draw(int time, float x, float y) override;
    const char* HandleMouseMove(float dx, float dy) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    // Pixels are stored as the bytes a little-endian host holds for the colour word (red first
    // for FF0000FF), so the image reads the same on every host.
    static void PlotPoint(int x, int y, uint8_t* buffer, uint32_t color);
    // Bresenham's line with both end points drawn.
    static void DrawLine(int x1, int y1, int x2, int y2, uint8_t* buffer, uint32_t color);
    // The whole graph of count samples into a cleared buffer of GRAPH_BYTES.
    static void DrawGraph(const int16_t (*samples)[4], int count, uint8_t* buffer);

    int NumSamples() const { return statCount; }
    const int16_t* Sample(int index) const { return statSamples[index]; }
    int NumMarkers() const { return markers.Num(); }
    const vxMarkerRecord& GetMarker(int index) const { return markers[index]; }
    int CurrentMarker() const { return currentMarker; }
    int StopTime() const { return stopTime; }
    int HoverTime() const { return hoverTime; }
    const vxVec4& MarkerColor() const { return markerColor; }

private:
    void MarkerInit();
    void ReadStatistics();
    void ReadMarkers();
    void UploadGraph();
    int MarkerUnderCursor() const;
    void ShowPreview(int index);
    void SetChildText(const char* windowName, const char* varName, const char* value);

    int16_t statSamples[MAX_SAMPLES][4];
    vxList<vxMarkerRecord> markers;
    vxStr statFileName;
    int statCount = 0;
    const vxMaterial* markerMaterial = nullptr;
    const vxMaterial* stopMaterial = nullptr;
    vxVec4 markerColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    int currentMarker = -1;
    int hoverTime = -1;
    int stopTime = -1;
};

#endif
