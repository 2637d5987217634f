// The frame read last from a render demo being played: its views, crops, captures and 2D
// pictures in the order they were recorded, drawn again as a whole by every screen update
// (a screenshot draws the frame once per tile and per blend).
#ifndef VX_RENDERER_WORLD_RENDERDEMOFRAME_H
#define VX_RENDERER_WORLD_RENDERDEMOFRAME_H

#include <memory>
#include <vector>

#include "core/lib/Str.h"
#include "renderer/RenderWorld.h"
#include "renderer/world/GuiSurfaceList.h"

class vxDemoFile;
class vxRenderWorldLocal;

// A frame holds at most this many views, crops, captures and picture lists: a recorded frame
// has a few dozen, and a damaged demo must not grow one without end.
const int MAX_DEMO_FRAME_STEPS = 1024;

class vxRenderDemoFrame {
public:
    vxRenderDemoFrame() = default;
    vxRenderDemoFrame(const vxRenderDemoFrame&) = delete;
    vxRenderDemoFrame& operator=(const vxRenderDemoFrame&) = delete;

    // Called by the reading world before each command: the first command after a frame's end, or
    // read by another world, starts a new frame.
    void BeginCommand(vxRenderWorldLocal* world);
    // The frame's end command was read: the frame is whole and stays until the next one starts.
    void EndFrame() { ended = true; }

    void AddView(const renderView_t& view);
    void AddCrop(int width, int height, bool makePowerOfTwo);
    void AddUnCrop();
    void AddCapture(const char* imageName);
    // Reads a GUI-surfaces record into the frame's next list; the first list is `firstList`, the
    // render system's own, so a frame of one list (the usual one) needs nothing more.
    void ReadGuiModel(vxDemoFile* demo, vxGuiSurfaceList* firstList);

    // Draws the frame: views through the world that read them, crops, captures and 2D pictures in
    // order.
    void Draw();

    // Drops the frame when this world read it (the world empties, loads a map or goes away).
    void ForgetWorld(const vxRenderWorldLocal* world);
    void Clear();
    // Frees the extra GUI lists; the frame is empty afterwards.
    void Shutdown();

    int NumSteps() const { return numSteps; }
    // Crops the frame has opened and not yet closed.
    int OpenCrops() const { return openCrops; }

private:
    enum stepKind_t { STEP_VIEW, STEP_CROP, STEP_UNCROP, STEP_CAPTURE, STEP_GUI };
    struct step_t {
        stepKind_t kind = STEP_UNCROP;
        renderView_t view = {};
        int width = 0;
        int height = 0;
        bool makePowerOfTwo = false;
        vxStr imageName;
        vxGuiSurfaceList* gui = nullptr;
    };
    // The next step to fill; steps and lists are kept between frames, so playback allocates only
    // while a frame is larger than any before it.
    step_t& NextStep(stepKind_t kind);

    // The world that read the frame, which draws its views.
    vxRenderWorldLocal* reader = nullptr;
    std::vector<step_t> steps;
    int numSteps = 0;
    // Lists beyond a frame's first one, owned here.
    std::vector<std::unique_ptr<vxGuiSurfaceList>> extraGuiLists;
    int numGuiLists = 0;
    int openCrops = 0;
    bool ended = false;
};

#endif
