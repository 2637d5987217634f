// vxRenderWindow: the scene build from the window variables, the per-frame light, pose and
// orientation update, and the camera over the window's rectangle.
#include "ui/RenderWindow.h"

#include <cmath>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "core/math/Angles.h"
#include "core/math/JointTransform.h"
#include "framework/Common.h"
#include "game/GameEdit.h"
#include "renderer/Model.h"
#include "renderer/RenderSystem.h"
#include "ui/UserInterfaceLocal.h"

// Draws a small scene of its own inside a window. Draw runs the whole path: PreRender rebuilds the
// render world when needsRender is set, Render refreshes the light, pose and orientation, and then
// the camera is set up and the scene rendered. Model name and model origin are read only during a
// rebuild, so changing them takes effect once needsRender is set again. Light, rotation and view
// offset are read on every Draw.
vxRenderWindow::vxRenderWindow(vxGuiDrawContext* context, vxUserInterfaceLocal* ui) : vxWindow(context, ui) {
    RenderInit();
}

vxRenderWindow::vxRenderWindow(vxUserInterfaceLocal* ui) : vxWindow(ui) { RenderInit(); }

vxRenderWindow::~vxRenderWindow() {
    if (renderWorld && renderSystem) {
        renderSystem->FreeRenderWorld(renderWorld);
    }
    Mem_Free16(joints);
}

vxWindow* vxRenderWindow::Make(vxGuiDrawContext* context, vxUserInterfaceLocal* ui) {
    return new vxRenderWindow(context, ui);
}

// The render structures are plain memory and start zeroed. Without a render system renderWorld
// stays null, and Draw then does nothing. Setting needsRender makes the first Draw build the
// scene. Light and camera both start 128 units from the model, on the negative x side.
void vxRenderWindow::RenderInit() {
    memset(static_cast<void*>(&renderView), 0, sizeof(renderView));
    memset(static_cast<void*>(&modelEntity), 0, sizeof(modelEntity));
    memset(static_cast<void*>(&lightParms), 0, sizeof(lightParms));
    renderWorld = renderSystem ? renderSystem->AllocRenderWorld() : nullptr;
    needsRender = true;
    lightOrigin = vxVec4(-128.0f, 0.0f, 0.0f, 1.0f);
    lightColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    modelOrigin = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    modelRotate = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    viewOffset = vxVec4(-128.0f, 0.0f, 0.0f, 1.0f);
}

// The table holds addresses of this object's members, so it is built on each call. These names are
// matched without regard to case and come before those of the base window.
vxWinVar* vxRenderWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    struct Named {
        const char* name;
        vxWinVar* var;
    } const vars[] = {{"model", &modelName},       {"anim", &animName},           {"lightOrigin", &lightOrigin},
                      {"lightColor", &lightColor}, {"modelOrigin", &modelOrigin}, {"modelRotate", &modelRotate},
                      {"viewOffset", &viewOffset}, {"needsRender", &needsRender}};
    for (const Named& n : vars) {
        if (vxStr::CompareNoCase(varName, n.name) == 0) {
            return n.var;
        }
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

bool vxRenderWindow::ParseWindowKey(const char* key, vxParser* src) {
    // animClass is a plain string and not a window variable, so it has to be picked out here;
    // other keys go to the base class.
    if (vxStr::CompareNoCase(key, "animClass") == 0) {
        ParseString(src, animClass);
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

void vxRenderWindow::PreRender() {
    if (!needsRender || !renderWorld) {
        return;
    }
    // The world is started afresh, so the light and the model have to be added again below and
    // their handles replaced.
    renderWorld->InitFromMap(nullptr);
    vxDict spawnArgs;
    spawnArgs.Set("classname", "light");
    spawnArgs.Set("name", "light_1");
    const vxVec4& lo = lightOrigin.Value();
    const vxVec4& lc = lightColor.Value();
    spawnArgs.Set("origin", vxVec3(lo.x, lo.y, lo.z).ToString());
    spawnArgs.Set("_color", vxVec3(lc.x, lc.y, lc.z).ToString());
    if (gameEdit) {
        gameEdit->ParseLightSpawnArgs(&spawnArgs, &lightParms);
    }
    lightDef = renderWorld->AddLightDef(&lightParms);
    // An empty name only warns, and only once per rebuild, because needsRender is cleared at the
    // end.
    if (modelName.Length() == 0) {
        common->Warning("Window '%s' in gui '%s': no model set", GetName(), GetGuiSourceFile());
    }
    memset(static_cast<void*>(&modelEntity), 0, sizeof(modelEntity));
    spawnArgs.Clear();
    spawnArgs.Set("classname", "func_static");
    spawnArgs.Set("model", modelName.c_str());
    spawnArgs.Set("origin", modelOrigin.Value().ToString());
    if (gameEdit) {
        gameEdit->ParseEntitySpawnArgs(&spawnArgs, &modelEntity);
    }
    // The pose buffer outlives the rebuild that clears the entity.
    modelEntity.numJoints = numJoints;
    modelEntity.joints = joints;
    // Without a model no entity is added. Render makes the same test before it uses modelDef.
    if (modelEntity.hModel) {
        const vxVec4& rot = modelRotate.Value();
        // Holds only until Render, which sets the axis again from the same variable before the
        // scene is drawn.
        modelEntity.axis = vxVec3(rot.x, rot.y, rot.z).ToMat3();
        for (int i = 0; i < 4; i++) {
            modelEntity.shaderParms[i] = 1.0f;
        }
        modelDef = renderWorld->AddEntityDef(&modelEntity);
    }
    needsRender = false;
}

// Runs once: the flag is cleared even when no animation is named or found. It needs a loaded
// model, whose joint count sizes the buffer; Render checks for one before calling.
void vxRenderWindow::BuildAnimation(int time) {
    if (!updateAnimation) {
        return;
    }
    if (animName.Length() > 0 && animClass.Length() > 0 && gameEdit) {
        Mem_Free16(joints);
        numJoints = modelEntity.hModel->NumJoints();
        joints = static_cast<vxJointMat*>(Mem_Alloc16(numJoints * static_cast<int>(sizeof(vxJointMat))));
        // The entity shares the window's buffer, so its pointer must be replaced along with the
        // one just freed.
        modelEntity.numJoints = numJoints;
        modelEntity.joints = joints;
        modelAnim = gameEdit->FindAnimByDef(animClass.c_str(), animName.c_str());
        if (modelAnim) {
            animLength = gameEdit->AnimLength(modelAnim);
            animEndTime = time + animLength;
        }
    }
    updateAnimation = false;
}

void vxRenderWindow::Render(int time) {
    const vxVec4& lo = lightOrigin.Value();
    const vxVec4& lc = lightColor.Value();
    lightParms.origin = vxVec3(lo.x, lo.y, lo.z);
    lightParms.shaderParms[0] = lc.x;
    lightParms.shaderParms[1] = lc.y;
    lightParms.shaderParms[2] = lc.z;
    renderWorld->UpdateLightDef(lightDef, &lightParms);
    // The light has been updated by this point, and Draw still renders the scene without a model.
    if (!modelEntity.hModel) {
        return;
    }
    if (updateAnimation) {
        BuildAnimation(time);
    }
    if (modelAnim && gameEdit) {
        int frameTime = 0;
        // Loops the animation. With a length of 1000 and an end time of 6000, time 5300 gives
        // frame time 1000 - 700 = 300. At 6001 the end moves to 7001 and the pose restarts at 0.
        if (animEndTime < time) {
            animEndTime = time + animLength;
        } else {
            frameTime = animLength - (animEndTime - time);
        }
        gameEdit->ANIM_CreateAnimFrame(modelEntity.hModel, modelAnim, modelEntity.numJoints, modelEntity.joints,
                                       frameTime, vxVec3(0.0f, 0.0f, 0.0f), false);
    }
    const vxVec4& rot = modelRotate.Value();
    modelEntity.axis = vxAngles(rot.x, rot.y, rot.z).ToMat3();
    renderWorld->UpdateEntityDef(modelDef, &modelEntity);
}

void vxRenderWindow::Draw(int time, float, float) {
    if (!renderWorld) {
        return;
    }
    // Must come before Render, which needs the light and entity handles made here.
    PreRender();
    Render(time);
    memset(static_cast<void*>(&renderView), 0, sizeof(renderView));
    const vxVec4& view = viewOffset.Value();
    renderView.viewOrigin = vxVec3(view.x, view.y, view.z);
    renderView.viewAxis.Identity();
    for (int i = 0; i < 4; i++) {
        renderView.shaderParms[i] = 1.0f;
    }
    // The virtual-screen rectangle; the renderer scales it to the screen.
    renderView.x = static_cast<int>(drawRect.x);
    renderView.y = static_cast<int>(drawRect.y);
    renderView.width = static_cast<int>(drawRect.w);
    renderView.height = static_cast<int>(drawRect.h);
    renderView.fov_x = 90.0f;
    // With 90 degrees across, the tangent of half the vertical angle is h / w. A 640 x 480
    // rectangle gives 2 * atan(0.75), about 73.7 degrees, which keeps the picture undistorted.
    renderView.fov_y = 2.0f * atanf(drawRect.h / drawRect.w) * (180.0f / 3.14159265358979f);
    renderView.time = time;
    renderWorld->RenderScene(&renderView);
}
