// Beam entities and text entities.
#include "game/entities/Beam.h"

#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "core/lib/Color.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/physics/Physics.h"

namespace {

// The visible beam belongs to the master, whose own origin is one end and whose shader parameters
// hold the target's origin as the other. Event_MatchTarget links the pair in both directions;
// after that the target's Think pushes its position into the master through SetBeamTarget, and a
// visible beam hides itself once its target is gone. FadeOut only prepares a colour step and an
// end time, which Think then applies frame by frame. The text entity shares no state with the
// beams and draws itself anew in each think.
const int SHADERPARM_BEAM_END_X = 8;
// The end point fills parameters 8, 9 and 10, so the width at 11 follows directly after it.
const int SHADERPARM_BEAM_WIDTH = 11;
// The fade steps are sized for one think per game frame.
const float BEAM_FADE_FRAME_MS = 16.0f;

// Sends the float's 32 bits unrounded, so ReadFloatBits restores the same value. The copy through
// memcpy avoids the undefined behaviour of reading a float through an int pointer.
void WriteFloatBits(vxBitMsgDelta& msg, float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    msg.WriteBits(bits, 32);
}

float ReadFloatBits(vxBitMsgDelta& msg) {
    const int bits = msg.ReadBits(32);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

}  // namespace

vxBeam::vxBeam() : fadeStep(0.0f, 0.0f, 0.0f, 0.0f), beamFadeEndTime(0) {}

void vxBeam::Spawn() {
    float width;
    if (spawnArgs.GetFloat("width", "0", width)) {
        renderEntity.shaderParms[SHADERPARM_BEAM_WIDTH] = width;
    }
    SetModel("_BEAM");
    // Stays hidden until Event_MatchTarget has found the other end; before that there is no end
    // point to draw to.
    Hide();
    PostEventAfterMs(&EV_PostSpawn, 0);
}

void vxBeam::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(beamTarget.GetSpawnId());
    savefile->WriteInt(beamMaster.GetSpawnId());
    savefile->WriteInt(beamFadeEndTime);
    for (int i = 0; i < 4; i++) {
        savefile->WriteFloat(fadeStep[i]);
    }
}

void vxBeam::Restore(vxRestoreGame* savefile) {
    int handle;
    savefile->ReadInt(handle);
    beamTarget.SetSpawnId(handle);
    savefile->ReadInt(handle);
    beamMaster.SetSpawnId(handle);
    savefile->ReadInt(beamFadeEndTime);
    for (int i = 0; i < 4; i++) {
        savefile->ReadFloat(fadeStep[i]);
    }
}

void vxBeam::Event_MatchTarget() {
    if (!targets.Num()) {
        return;
    }
    vxBeam* target = nullptr;
    // Takes the first target that still exists and is a beam; other entities in the list are
    // passed over. A beam with no targets has already returned above and stays hidden.
    for (int i = 0; i < targets.Num() && !target; i++) {
        vxEntity* ent = targets[i].GetEntity();
        if (ent && ent->IsOfClass(vxBeam::Type)) {
            target = static_cast<vxBeam*>(ent);
        }
    }
    if (!target) {
        gameLocal->RaiseError("Could not find valid beam target for '%s'", name.c_str());
    }
    beamTarget = target;
    target->SetMaster(this);
    if (!spawnArgs.GetBool("start_off", "0")) {
        Show();
    }
}

void vxBeam::Event_Activate(vxEntity*) {
    if (IsHidden()) {
        Show();
    } else {
        Hide();
    }
}

void vxBeam::Show() {
    vxEntity::Show();
    // The end point is fetched again because the target may have moved since it was last stored.
    if (vxBeam* target = beamTarget.GetEntity()) {
        SetBeamTarget(target->PhysicsObject()->GetOrigin());
    }
}

void vxBeam::SetBeamTarget(const vxVec3& origin) {
    float* parms = &renderEntity.shaderParms[SHADERPARM_BEAM_END_X];
    // The target's Think calls this with its origin each time, so the comparison saves a visual
    // refresh while that end stands still.
    if (parms[0] != origin.x || parms[1] != origin.y || parms[2] != origin.z) {
        parms[0] = origin.x;
        parms[1] = origin.y;
        parms[2] = origin.z;
        RefreshVisuals();
    }
}

vxBeam* vxBeam::SpawnMaster(const vxVec3& origin) {
    if (beamMaster.GetEntity()) {
        gameLocal->PrintWarning("This beam already has a master!");
        return nullptr;
    }
    // The new beam copies this one's spawn arguments but starts at the given origin and targets
    // this beam by name. beamMaster is not set here: the new beam does that when its
    // Event_MatchTarget runs.
    vxDict args = spawnArgs;
    args.Set("origin", origin.ToString(2));
    args.Set("target", name.c_str());
    vxEntity* ent = gameLocal->CreateEntityInstance(vxBeam::Type, &args);
    return static_cast<vxBeam*>(ent);
}

void vxBeam::FadeOut() {
    const int fadeTime = spawnArgs.GetInt("fadeTime", "0");
    vxVec4 endColor;
    spawnArgs.GetVec4("end_color", "0 0 0 0", endColor);
    float* parms = renderEntity.shaderParms;
    // A fade without duration takes the end colour at once, which also keeps the division below
    // away from zero.
    if (fadeTime <= 0) {
        for (int i = 0; i < 4; i++) {
            parms[i] = endColor[i];
        }
        return;
    }
    for (int i = 0; i < 4; i++) {
        // From 1 to 0 over 160 ms the step is 1 * 16 / 160 = 0.1 per think. A channel that has to
        // rise gets a negative step, since Think subtracts it.
        fadeStep[i] = (parms[i] - endColor[i]) * (BEAM_FADE_FRAME_MS / static_cast<float>(fadeTime));
    }
    beamFadeEndTime = vxGameTime::TimeAfterMs(gameLocal->time, fadeTime);
    SetActivityFlags(THINK_LOGIC);
}

void vxBeam::Think() {
    if (!IsHidden() && !beamTarget.GetEntity()) {
        Hide();
    }
    // Physics runs first, so the master receives the position of this frame and not of the last
    // one.
    RunPhysics();
    if (vxBeam* master = beamMaster.GetEntity()) {
        master->SetBeamTarget(physics->GetOrigin());
    }
    if (gameLocal->time < beamFadeEndTime) {
        for (int i = 0; i < 4; i++) {
            renderEntity.shaderParms[i] -= fadeStep[i];
        }
        // Changing the parameters alone does not show; the flag has the new colour presented.
        SetActivityFlags(THINK_PRESENT);
    } else if (beamFadeEndTime > 0) {
        // Zero means no fade is pending, so this branch runs once for each fade.
        beamFadeEndTime = 0;
        ClearActivityFlags(THINK_LOGIC);
        if (spawnArgs.GetBool("removeAfterFade", "0")) {
            PostEventAfterMs(&EV_ImmediateRemove, 0);
        }
    }
    Present();
}

// ReadFromSnapshot has to read the same fields in the same order and widths, as the stream carries
// no names.
void vxBeam::WriteToSnapshot(vxBitMsgDelta& msg) const {
    physics->WriteToSnapshot(msg);
    WriteBindToSnapshot(msg);
    WriteColorToSnapshot(msg);
    for (int i = 0; i < 3; i++) {
        WriteFloatBits(msg, renderEntity.shaderParms[SHADERPARM_BEAM_END_X + i]);
    }
}

void vxBeam::ReadFromSnapshot(vxBitMsgDelta& msg) {
    physics->ReadFromSnapshot(msg);
    ReadBindFromSnapshot(msg);
    ReadColorFromSnapshot(msg);
    for (int i = 0; i < 3; i++) {
        renderEntity.shaderParms[SHADERPARM_BEAM_END_X + i] = ReadFloatBits(msg);
    }
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

vxTextEntity::vxTextEntity() : playerOriented(false) {}

void vxTextEntity::Spawn() {
    text = spawnArgs.GetString("text");
    spawnArgs.GetBool("playerOriented", "0", playerOriented);
    // Without the developer setting or the "force" key the logic flag is not set here, and the
    // first think without it clears the remaining flags.
    if (developer.GetBool() || spawnArgs.GetBool("force", "0")) {
        SetActivityFlags(THINK_LOGIC);
    }
}

void vxTextEntity::Save(vxSaveGame* savefile) const {
    savefile->WriteString(text.c_str());
    savefile->WriteBool(playerOriented);
}

void vxTextEntity::Restore(vxRestoreGame* savefile) {
    savefile->ReadString(text);
    savefile->ReadBool(playerOriented);
}

void vxTextEntity::Think() {
    if (!(thinkFlags & THINK_LOGIC)) {
        ClearActivityFlags(thinkFlags);
        return;
    }
    vxMat3 viewAxis = physics->GetAxis().Transpose();
    vxAngles viewAngles;
    // The entity's own axis remains in use when no player view angles can be had.
    if (playerOriented && gameLocal->PlayerViewAngles(viewAngles)) {
        viewAxis = viewAngles.ToMat3();
    }
    gameLocal->DrawText(text.c_str(), physics->GetOrigin(), 0.25f, colorWhite, viewAxis, 1, 0, false);
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* target = targets[i].GetEntity()) {
            gameLocal->DebugArrow(colorBlue, physics->GetOrigin(), target->PhysicsObject()->GetOrigin(), 1, 0);
        }
    }
}
