// The material record's life cycle (construction, the defaults every parse starts from, freeing
// what a parse made) and the services the renderer, the GUI and the tools ask of a parsed
// material. Parsing itself is in MaterialParse.cpp and its neighbours.
#include "renderer/Material.h"
#include "renderer/images/MegaTexture.h"

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Cinematic.h"
#include "renderer/Image.h"
#include "renderer/RenderBackend.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

// Keeps a material record's fields and the memory it owns in step, and answers queries from its
// stage array. Construction nulls the owned pointers and then has CommonInit reset the plain
// fields; FreeData releases what a parse attached and nulls the pointers again. The queries work
// on the first stage or scan for the first one that matches, with a fixed fallback when none does.
// Videos are shared with the render thread, so their removal goes through one helper that waits
// for it.
vxMaterial::vxMaterial() {
    surfaceArea = 0.0f;
    deformDecl = nullptr;
    for (int& r : texGenRegisters) {
        r = 0;
    }
    ops = nullptr;
    expressionRegisters = nullptr;
    constantRegisters = nullptr;
    stages = nullptr;
    CommonInit();
}

vxMaterial::~vxMaterial() { FreeData(); }

// Leaves stages, ops and the register blocks alone. On a record already in use FreeData has to run
// first, because numStages is zeroed here and FreeData needs it to reach what each stage owns.
void vxMaterial::CommonInit() {
    desc = "<none>";
    renderBump.MakeEmpty();
    lightFalloffImage = nullptr;
    entityGui = 0;
    gui = nullptr;
    guiName.MakeEmpty();
    noFog = false;
    spectrum = 0;
    polygonOffset = 0.0f;
    contentFlags = CONTENTS_SOLID;
    surfaceFlags = 0;
    materialFlags = 0;
    decalInfo.stayTime = 10000;
    decalInfo.fadeTime = 4000;
    for (int i = 0; i < 4; i++) {
        decalInfo.start[i] = 1.0f;
        decalInfo.end[i] = 0.0f;
    }
    sort = SORT_UNSET;
    deform = DEFORM_NONE;
    for (int& r : deformRegisters) {
        r = 0;
    }
    coverage = COVERAGE_UNSET;
    cullType = CULL_FRONT_SIDED;
    shouldCreateBackSides = false;
    fogLight = false;
    blendLight = false;
    ambientLight = false;
    unsmoothedTangents = false;
    hasSubview = false;
    allowOverlays = true;
    numOps = 0;
    numRegisters = 0;
    numStages = 0;
    numAmbientStages = 0;
    parseData = nullptr;
    editorImage = nullptr;
    editorAlpha = 1.0f;
    suppressInSubview = false;
    portalSky = false;
    refCount = 0;
}

// A name no file declares draws the image of the same name, blended, coloured by parm0-3.
bool vxMaterial::SetDefaultText() {
    char text[2048];
    vxStr::snPrintf(text, sizeof(text),
                    "material %s // IMPLICITLY GENERATED\n{\n{\nblend blend\ncolored\nmap \"%s\"\nclamp\n}\n}\n",
                    GetName(), GetName());
    SetText(text);
    return true;
}

// One blended stage like that of SetDefaultText, but with the fixed image _default in place of one
// named after the material.
const char* vxMaterial::DefaultDefinition() const { return "{\n\t{\n\t\tblend\tblend\n\t\tmap\t\t_default\n\t}\n}"; }

// The render thread may be decoding the video into the stage's image: it finishes its frame
// first, and the image forgets the video before it goes.
static void DeleteStageVideo(stageTexture_t& texture) {
    if (!texture.cinematic) {
        return;
    }
    // The wait is needed only when the image still points at this very video. The link is cleared
    // after the wait and before the delete, so the render thread can't follow it to freed memory.
    if (multithreadActive && texture.image && texture.image->cinematic == texture.cinematic) {
        R_WaitForBackEnd();
        texture.image->cinematic = nullptr;
    }
    delete texture.cinematic;
    // Cleared so that a later call, such as FreeData after CloseCinematic, returns at once.
    texture.cinematic = nullptr;
}

void vxMaterial::FreeData() {
    for (int i = 0; stages && i < numStages; i++) {
        // The stage's mega-texture goes with it: it holds the open ".mega" file.
        if (stages[i].programStage) {
            // Reached through programStage, so it has to go before the stage that points to it.
            delete stages[i].programStage->megaTexture;
        }
        delete stages[i].programStage;
        stages[i].programStage = nullptr;
        DeleteStageVideo(stages[i].texture);
    }
    delete[] stages;
    // With the pointers null, a second call skips the loop and deletes nothing twice.
    stages = nullptr;
    R_StaticFree(expressionRegisters);
    expressionRegisters = nullptr;
    R_StaticFree(constantRegisters);
    constantRegisters = nullptr;
    R_StaticFree(ops);
    ops = nullptr;
}

size_t vxMaterial::Size() const { return sizeof(vxMaterial); }

const char* vxMaterial::ImageName() const {
    if (numStages == 0 || !stages || !stages[0].texture.image) {
        return "_scratch";
    }
    return stages[0].texture.image->name.c_str();
}

// The choice is made once and kept in editorImage. A named editor image wins, then the first
// diffuse stage that has an image, then stage 0, and last the default image, which keeps the
// result from depending on a complete parse.
vxImage* vxMaterial::GetEditorImage() const {
    if (editorImage) {
        return editorImage;
    }
    if (editorImageName.Length()) {
        editorImage =
            imageManager->ImageFromFile(editorImageName.c_str(), FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT);
    } else if (numStages && stages) {
        // Parse asks before the stages are in place; then the default image stands in.
        for (int i = 0; i < numStages && !editorImage; i++) {
            if (stages[i].lighting == LIGHTING_DIFFUSE) {
                editorImage = stages[i].texture.image;
            }
        }
        if (!editorImage) {
            editorImage = stages[0].texture.image;
        }
    }
    if (!editorImage) {
        editorImage = imageManager->defaultImage;
    }
    return editorImage;
}

void vxMaterial::AddReference() {
    refCount++;
    // Counts stages, not distinct images: an image used by two stages gains two references per
    // call.
    for (int i = 0; i < numStages; i++) {
        if (stages[i].texture.image) {
            stages[i].texture.image->referenceCount++;
        }
    }
}

texgenMode_t vxMaterial::Texgen() const {
    for (int i = 0; i < numStages; i++) {
        if (stages[i].texture.texgen != TEXGEN_EXPLICIT) {
            return stages[i].texture.texgen;
        }
    }
    return TEXGEN_EXPLICIT;
}

int vxMaterial::GetImageWidth() const {
    for (int i = 0; i < numStages; i++) {
        const vxImage* image = stages[i].texture.image;
        // Stages with no image, or with one whose stored size is still 0, are passed over. If
        // stage 0 has no image and stage 1 is 256 wide, the result is 256; the fallback of 1 means
        // callers never get 0.
        if (image && image->storedWidth > 0) {
            return image->storedWidth;
        }
    }
    return 1;
}

int vxMaterial::GetImageHeight() const {
    for (int i = 0; i < numStages; i++) {
        const vxImage* image = stages[i].texture.image;
        // Looks at the height alone, so the stage that answers here need not be the one that gave
        // the width.
        if (image && image->storedHeight > 0) {
            return image->storedHeight;
        }
    }
    return 1;
}

int vxMaterial::CinematicLength() const {
    if (!stages || numStages == 0 || !stages[0].texture.cinematic) {
        return 0;
    }
    return stages[0].texture.cinematic->AnimationLength();
}

void vxMaterial::UpdateCinematic(int) const {
    // With the render thread the stage's own image decodes there.
    if (multithreadActive || !stages || numStages == 0 || !stages[0].texture.cinematic || !backEnd.currentView) {
        return;
    }
    // The time comes from the primary view, not from the unnamed argument. The returned frame is
    // dropped; the call is made for its effect on the video.
    stages[0].texture.cinematic->ImageForTime(tr.primaryRenderView.time);
}

void vxMaterial::CloseCinematic() const {
    for (int i = 0; stages && i < numStages; i++) {
        if (stages[i].texture.cinematic) {
            // The video is closed while it still exists; the helper then deletes it and clears the
            // stage's pointer, after which CinematicLength reports 0 for a first stage treated
            // this way.
            stages[i].texture.cinematic->Close();
            DeleteStageVideo(stages[i].texture);
        }
    }
}

void vxMaterial::ResetCinematicTime(int time) const {
    for (int i = 0; stages && i < numStages; i++) {
        if (stages[i].texture.cinematic) {
            stages[i].texture.cinematic->ResetTime(time);
        }
    }
}

const float* vxMaterial::ConstantRegisters() const {
    // Callers must be ready for null, which is returned whenever the setting is off, even if the
    // material has constant registers.
    return r_useConstantMaterials.GetBool() ? constantRegisters : nullptr;
}

const materialStage_t* vxMaterial::GetBumpStage() const {
    for (int i = 0; i < numStages; i++) {
        if (stages[i].lighting == LIGHTING_BUMP) {
            // Points into the stage array, so it is valid only until FreeData deletes that array.
            return &stages[i];
        }
    }
    return nullptr;
}

void vxMaterial::ReloadImages(bool force) const {
    for (int i = 0; i < numStages; i++) {
        const programStage_t* program = stages[i].programStage;
        // A stage with a program reloads the program's images and not its own texture image; empty
        // slots among them are skipped.
        if (program) {
            for (int j = 0; j < program->numFragmentProgramImages; j++) {
                if (program->fragmentProgramImages[j]) {
                    program->fragmentProgramImages[j]->Reload(false, force);
                }
            }
        } else if (stages[i].texture.image) {
            stages[i].texture.image->Reload(false, force);
        }
    }
}

void vxMaterial::SetStageImagesValue(int value) const {
    for (int i = 0; i < numStages; i++) {
        if (stages[i].texture.image) {
            // The tag sits on the image, not on the stage, so other materials using the same image
            // see the value too.
            stages[i].texture.image->tag = value;
        }
    }
}

// GUIs are loaded by the GUI system once it can; the name is what the material keeps.
void vxMaterial::SetGui(const char* name) { guiName = name; }
