// The played render demo's last frame, kept as the steps it recorded and drawn again in order:
// a capture made after a view holds that view, and the 2D passes between crops reach the
// images the frame's last pictures read.
#include "renderer/world/RenderDemoFrame.h"

#include "framework/Common.h"
#include "framework/files/DemoFile.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"

void vxRenderDemoFrame::BeginCommand(vxRenderWorldLocal* world) {
    if (ended || world != reader) {
        Clear();
    }
    reader = world;
}

vxRenderDemoFrame::step_t& vxRenderDemoFrame::NextStep(stepKind_t kind) {
    if (numSteps == MAX_DEMO_FRAME_STEPS) {
        common->Error("render demo: a frame of more than %i views, crops, captures and pictures", MAX_DEMO_FRAME_STEPS);
    }
    if (numSteps == static_cast<int>(steps.size())) {
        steps.emplace_back();
    }
    step_t& step = steps[numSteps++];
    step.kind = kind;
    step.gui = nullptr;
    return step;
}

void vxRenderDemoFrame::AddView(const renderView_t& view) { NextStep(STEP_VIEW).view = view; }

void vxRenderDemoFrame::AddCrop(int width, int height, bool makePowerOfTwo) {
    step_t& step = NextStep(STEP_CROP);
    step.width = width;
    step.height = height;
    step.makePowerOfTwo = makePowerOfTwo;
    openCrops++;
}

void vxRenderDemoFrame::AddUnCrop() {
    // An uncrop without its crop would undo the screen's own crops: it is dropped.
    if (openCrops > 0) {
        NextStep(STEP_UNCROP);
        openCrops--;
    }
}

void vxRenderDemoFrame::AddCapture(const char* imageName) { NextStep(STEP_CAPTURE).imageName = imageName; }

void vxRenderDemoFrame::ReadGuiModel(vxDemoFile* demo, vxGuiSurfaceList* firstList) {
    // The list is counted as a step before it is read, so the limit holds for lists too.
    step_t& step = NextStep(STEP_GUI);
    vxGuiSurfaceList* list = firstList;
    if (numGuiLists > 0) {
        const size_t extra = static_cast<size_t>(numGuiLists - 1);
        if (extra == extraGuiLists.size()) {
            extraGuiLists.emplace_back(new vxGuiSurfaceList);
            extraGuiLists.back()->Init();
        }
        list = extraGuiLists[extra].get();
    }
    numGuiLists++;
    step.gui = list;
    // A damaged record empties the list before it raises its error: the step draws nothing.
    list->ReadFromDemo(demo);
}

void vxRenderDemoFrame::Draw() {
    for (int i = 0; i < numSteps; i++) {
        const step_t& step = steps[i];
        switch (step.kind) {
            case STEP_VIEW: reader->RenderScene(&step.view); break;
            case STEP_CROP: tr.CropRenderSize(step.width, step.height, step.makePowerOfTwo, false); break;
            case STEP_UNCROP: tr.UnCrop(); break;
            case STEP_CAPTURE: tr.CaptureRenderToImage(step.imageName.c_str()); break;
            case STEP_GUI: step.gui->EmitSurfaces(); break;
        }
    }
}

void vxRenderDemoFrame::ForgetWorld(const vxRenderWorldLocal* world) {
    if (world == reader) {
        Clear();
        reader = nullptr;
    }
}

void vxRenderDemoFrame::Clear() {
    numSteps = 0;
    numGuiLists = 0;
    openCrops = 0;
    ended = false;
}

void vxRenderDemoFrame::Shutdown() {
    Clear();
    steps.clear();
    extraGuiLists.clear();
}
