// The cinematic cameras: their events, spawning, saving, the md5camera reader and the view of
// each frame.
#include "game/entities/Camera.h"

#include "core/math/Matrix.h"
#include "core/text/Lexer.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "renderer/models/ModelNumbers.h"

// Two kinds of camera fill in the render view through GetViewParms. One looks from an entity,
// itself by default, and may keep facing another; the other plays frames read from a file. For the
// animated one, Spawn and Restore load the frames, Start makes it the current camera and notes the
// start time, and each view is then computed from the time elapsed since. GetViewParms is
// therefore more than a query: it counts down passes, moves the start time and may call Stop,
// which wakes a waiting script thread and activates the targets.
const vxEventDef EV_Camera_SetAttachments("<getattachments>", nullptr);
const vxEventDef EV_Camera_Start("start", nullptr);
const vxEventDef EV_Camera_Stop("stop", nullptr);

namespace {

const int MD5_CAMERA_VERSION = 10;
const int CAMERA_LEXER_FLAGS = LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES;
// The shortest text a frame line can take ("(0 0 0)(0 0 0)0") and a cut ("1 "), so that a
// count the file cannot hold is refused before allocating.
const int MIN_CAMERA_FRAME_TEXT = 15;
// Dividing the file length by these gives the largest believable count: 1500 bytes can hold at
// most 1500 / 15 = 100 frames.
const int MIN_CAMERA_CUT_TEXT = 2;

// Gives a file read through the file system back however the parse ends.
class vxCameraFileBuffer {
public:
    explicit vxCameraFileBuffer(void* data) : buffer(data) {}
    // Runs on an early exit from the parse as well, so ParseCamera needs no cleanup of its own.
    ~vxCameraFileBuffer() { fileSystem->FreeFile(buffer); }
    vxCameraFileBuffer(const vxCameraFileBuffer&) = delete;
    vxCameraFileBuffer& operator=(const vxCameraFileBuffer&) = delete;

private:
    void* buffer;
};

void PrintCinematic(const vxEntity* ent, const char* what) {
    if (g_debugCinematic.GetBool()) {
        gameLocal->Print("%d: '%s' %s\n", gameLocal->frameNum, ent->Name(), what);
    }
}

// Each target is activated with the activator; a target that is gone is skipped.
void ActivateCameraTargets(vxEntity* ent, vxEntity* activator) {
    for (int i = 0; i < ent->targets.Num(); i++) {
        if (vxEntity* target = ent->targets[i].GetEntity()) {
            target->ProcessEventNow1(&EV_Activate, activator);
        }
    }
}

// Each cut reached skips one file frame; the cuts ascend, so the walk stops at the first
// one not reached.
int CutsReached(int frame, const vxList<int>& cuts) {
    // The comparison uses the frame already moved on by earlier cuts, because cuts are numbered in
    // file frames. With cuts 3 and 5, frame 4 passes 3 and becomes 5, then passes 5 and becomes 6,
    // so the result is 2.
    int real = frame;
    for (int i = 0; i < cuts.Num() && cuts[i] <= real; i++) {
        real++;
    }
    return real - frame;
}

}  // namespace

// ---- vxCamera ----

ABSTRACT_DECLARATION(vxEntity, vxCamera)
END_CLASS

renderView_t* vxCamera::GetRenderView() {
    // The base class supplies the view structure, and GetViewParms then overwrites origin, axis
    // and field of view in it.
    renderView_t* view = vxEntity::GetRenderView();
    GetViewParms(view);
    return view;
}

// ---- vxCameraView ----

CLASS_DECLARATION(vxCamera, vxCameraView)
EVENT(EV_Activate, vxCameraView::Event_Activate)
EVENT(EV_Camera_SetAttachments, vxCameraView::Event_SetAttachments)
END_CLASS

vxCameraView::vxCameraView() : fov(90.0f) {}

vxCameraView::~vxCameraView() {
    // The game must not keep a pointer to a deleted camera. gameLocal is tested first because it
    // can be null here.
    if (gameLocal && gameLocal->GetCamera() == this) {
        gameLocal->SetCamera(nullptr);
    }
}

void vxCameraView::Spawn() {
    if (!spawnArgs.GetString("cameraTarget")[0]) {
        spawnArgs.Set("cameraTarget", spawnArgs.GetString("name"));
    }
    fov = spawnArgs.GetFloat("fov", "90");
    // The names are looked up in a posted event, since an entity they refer to may be spawned
    // after this one.
    PostEventAfterMs(&EV_Camera_SetAttachments, 0);
    ApplyChangeableSpawnArgs(nullptr);
}

void vxCameraView::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(fov);
    savefile->WriteObject(attachedTo.GetEntity());
    savefile->WriteObject(attachedView.GetEntity());
}

void vxCameraView::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(fov);
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    attachedTo = static_cast<vxEntity*>(obj);
    obj = nullptr;
    savefile->ReadObject(obj);
    attachedView = static_cast<vxEntity*>(obj);
}

void vxCameraView::Event_SetAttachments() {
    const char* to = spawnArgs.GetString("attachedTo");
    if (to[0]) {
        attachedTo = gameLocal->FindEntityByName(to);
    }
    const char* view = spawnArgs.GetString("attachedView");
    if (view[0]) {
        attachedView = gameLocal->FindEntityByName(view);
    }
}

void vxCameraView::Event_Activate(vxEntity*) {
    // Only a camera with a nonzero "trigger" key reacts to activation, and each activation
    // switches it on or off.
    if (!spawnArgs.GetInt("trigger")) {
        return;
    }
    if (gameLocal->GetCamera() == this) {
        PrintCinematic(this, "stop");
        gameLocal->SetCamera(nullptr);
    } else {
        PrintCinematic(this, "start");
        gameLocal->SetCamera(this);
    }
}

void vxCameraView::Stop() {
    PrintCinematic(this, "stop");
    // The camera is cleared before the targets run, so a camera that one of them starts stays
    // current.
    gameLocal->SetCamera(nullptr);
    ActivateCameraTargets(this, gameLocal->LocalPlayer());
}

void vxCameraView::GetViewParms(renderView_t* view) {
    if (!view) {
        return;
    }
    // If the entity this camera is attached to has been removed, the view falls back to the
    // camera's own position.
    vxEntity* source = attachedTo.GetEntity();
    if (!source) {
        source = this;
    }
    const vxPhysics* sourcePhysics = source->PhysicsObject();
    view->viewOrigin = sourcePhysics->GetOrigin();
    if (vxEntity* target = attachedView.GetEntity()) {
        // With a second entity to look at, the axis is rebuilt from the direction to it for each
        // view, so the camera follows it as either one moves.
        vxVec3 dir = target->PhysicsObject()->GetOrigin() - view->viewOrigin;
        dir.Normalize();
        view->viewAxis = dir.ToMat3();
    } else {
        view->viewAxis = sourcePhysics->GetAxis();
    }
    gameLocal->CalcFov(fov, view->fov_x, view->fov_y);
}

// ---- vxCameraAnim ----

CLASS_DECLARATION(vxCamera, vxCameraAnim)
EVENT(EV_Thread_SetCallback, vxCameraAnim::Event_SetCallback)
EVENT(EV_Camera_Stop, vxCameraAnim::Event_Stop)
EVENT(EV_Camera_Start, vxCameraAnim::Event_Start)
EVENT(EV_Activate, vxCameraAnim::Event_Activate)
END_CLASS

vxCameraAnim::vxCameraAnim() : threadNum(0), offset(0, 0, 0), frameRate(0), starttime(0), cycle(1) {
    cameraCuts.SetGranularity(16);
    camera.SetGranularity(16);
}

vxCameraAnim::~vxCameraAnim() {
    if (gameLocal && gameLocal->GetCamera() == this) {
        gameLocal->SetCamera(nullptr);
    }
}

void vxCameraAnim::Spawn() {
    vxVec3 oldOrigin;
    if (spawnArgs.GetVector("old_origin", "0 0 0", oldOrigin)) {
        // Moves the whole path along with the entity: an origin of 100 0 0 with an old origin of
        // 40 0 0 adds 60 0 0 to every frame's position.
        offset = PhysicsObject()->GetOrigin() - oldOrigin;
    } else {
        offset.Zero();
    }
    cinematic = true;
    LoadAnim();
}

void vxCameraAnim::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(threadNum);
    savefile->WriteVec3(offset);
    savefile->WriteInt(frameRate);
    savefile->WriteInt(starttime);
    savefile->WriteInt(cycle);
    // Frames and cuts are not saved; Restore reads them again from the file named in the spawn
    // arguments.
    savefile->WriteInt(activator.GetSpawnId());
}

void vxCameraAnim::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(threadNum);
    savefile->ReadVec3(offset);
    savefile->ReadInt(frameRate);
    savefile->ReadInt(starttime);
    savefile->ReadInt(cycle);
    int spawnId = 0;
    savefile->ReadInt(spawnId);
    activator.SetSpawnId(spawnId);
    // Comes last and sets frameRate from the file, replacing the value just read from the save.
    LoadAnim();
}

void vxCameraAnim::LoadAnim() {
    const char* animName = spawnArgs.GetString("anim");
    if (!spawnArgs.FindKey("anim")) {
        gameLocal->RaiseError("Missing 'anim' key on '%s'", Name());
    }
    // The name is resolved in two steps: "anim" set to "intro" leads to the key "anim intro",
    // whose value is the file name.
    vxStr key = "anim ";
    key += animName;
    vxStr fileName = spawnArgs.GetString(key.c_str());
    if (fileName.Length() == 0) {
        gameLocal->RaiseError("Missing 'anim %s' key on '%s'", animName, Name());
    }
    fileName.SetFileExtension("md5camera");
    void* data = nullptr;
    const int length = fileSystem ? fileSystem->ReadFile(fileName.c_str(), &data, nullptr) : -1;
    if (!data || length < 0) {
        // The guard object does not exist yet at this point, so a buffer that came with a failed
        // read is freed by hand.
        if (data) {
            fileSystem->FreeFile(data);
        }
        gameLocal->RaiseError("Unable to load '%s' on '%s'", fileName.c_str(), Name());
    }
    vxCameraFileBuffer held(data);
    ParseCamera(static_cast<const char*>(data), length, fileName.c_str());
}

void vxCameraAnim::ParseCamera(const char* text, int length, const char* fileName) {
    // Emptied first, so that a load that ends early leaves no frames and a rate of 0.
    // GetViewParms, Think and CycleLength each test for that state.
    cameraCuts.Clear();
    camera.Clear();
    frameRate = 0;

    vxLexer lex(CAMERA_LEXER_FLAGS);
    if (!lex.LoadMemory(text, length, fileName)) {
        return;
    }
    lex.ExpectTokenString("MD5Version");
    const int version = lex.ParseInt();
    if (version != MD5_CAMERA_VERSION) {
        lex.Error("Invalid version %d.  Should be version %d\n", version, MD5_CAMERA_VERSION);
    }
    vxToken token;
    lex.ExpectTokenString("commandline");
    lex.ExpectAnyToken(&token);

    lex.ExpectTokenString("numFrames");
    const int numFrames = lex.ParseInt();
    // Comparing with a quotient avoids multiplying an unchecked count from the file, which could
    // overflow.
    if (numFrames <= 0 || numFrames > length / MIN_CAMERA_FRAME_TEXT) {
        lex.Error("Invalid number of frames: %d", numFrames);
    }
    lex.ExpectTokenString("frameRate");
    const int rate = lex.ParseInt();
    if (rate <= 0) {
        lex.Error("Invalid framerate: %d", rate);
    }
    lex.ExpectTokenString("numCuts");
    const int numCuts = lex.ParseInt();
    if (numCuts < 0 || numCuts > numFrames || numCuts > length / MIN_CAMERA_CUT_TEXT) {
        lex.Error("Invalid number of camera cuts: %d", numCuts);
    }
    // A looping camera moves its start on by one pass each time it ends: a pass of no time
    // would start it again for ever.
    const long long passMs = static_cast<long long>(numFrames - numCuts) * 1000 / rate;
    if (passMs < 1) {
        lex.Error("Camera pass of %lld ms is too short", passMs);
    }

    // Read aside and kept only once the whole file has been read: a camera whose load was
    // abandoned half-way never shows frames it lacks.
    vxList<int> cuts;
    cuts.SetGranularity(16);
    vxList<cameraFrame_t> frames;
    frames.SetGranularity(16);
    lex.ExpectTokenString("cuts");
    lex.ExpectTokenString("{");
    cuts.SetNum(numCuts);
    for (int i = 0; i < numCuts; i++) {
        const int cut = lex.ParseInt();
        // A cut at 0 would skip the opening frame, and one at numFrames or beyond lies outside the
        // file.
        if (cut < 1 || cut >= numFrames) {
            lex.Error("Invalid camera cut");
        }
        // Frame selection walks the cuts in order and stops at the first one not reached.
        if (i > 0 && cut <= cuts[i - 1]) {
            lex.Error("Camera cuts must ascend: %d after %d", cut, cuts[i - 1]);
        }
        cuts[i] = cut;
    }
    lex.ExpectTokenString("}");

    lex.ExpectTokenString("camera");
    lex.ExpectTokenString("{");
    frames.SetNum(numFrames);
    for (int i = 0; i < numFrames; i++) {
        cameraFrame_t& frame = frames[i];
        ParseFiniteVector(lex, 3, frame.t.ToFloatPtr());
        float q[3];
        ParseFiniteVector(lex, 3, q);
        frame.q = vxCQuat(q[0], q[1], q[2]);
        frame.fov = lex.ParseFloat();
        // The view's field of view: none, a negative or a reflex one has no view to give.
        if (!(frame.fov > 0.0f && frame.fov <= 180.0f)) {
            lex.Error("Invalid field of view %g in camera frame %d", frame.fov, i);
        }
    }
    lex.ExpectTokenString("}");
    cameraCuts = cuts;
    camera = frames;
    frameRate = rate;
}

int vxCameraAnim::CycleLength() const {
    // Guards the division for a camera whose file has not been read.
    if (frameRate <= 0) {
        return 0;
    }
    // Each cut takes one file frame out of the playing time, so cuts are subtracted before
    // converting to milliseconds.
    return (camera.Num() - cameraCuts.Num()) * 1000 / frameRate;
}

vxCameraAnim::frameSelection_t vxCameraAnim::SelectFrame(int time, int rate, const vxList<int>& cuts) {
    frameSelection_t sel;
    // At this rate each frame lasts a whole 16 ms and is shown without blending: 100 ms gives
    // frame 6.
    if (rate == 60) {
        sel.frame = time / 16;
        sel.lerp = 0.0f;
    } else {
        // In 64 bits because the product outgrows an int in long runs, at rate 30 after about 71.6
        // million ms. At rate 24, 100 ms gives 2400, hence frame 2 and a blend of 0.4.
        const long long p = static_cast<long long>(rate) * time;
        sel.frame = static_cast<int>(p / 1000);
        sel.lerp = static_cast<float>(p % 1000) * 0.001f;
    }
    // frame counts playing time and realFrame indexes the file. With a cut at 3, frame 2 still
    // blends towards file frame 3, and frame 3 begins at file frame 4, so no blend crosses from
    // one shot into the next.
    sel.realFrame = sel.frame + CutsReached(sel.frame, cuts);
    return sel;
}

void vxCameraAnim::Start() {
    // Read again at each start because playing uses the counter up. A missing or zero key means
    // one pass, and a negative one means endless.
    cycle = spawnArgs.GetInt("cycle", "0");
    if (cycle == 0) {
        cycle = 1;
    }
    PrintCinematic(this, "start");
    starttime = gameLocal->time;
    gameLocal->SetCamera(this);
    SetActivityFlags(THINK_LOGIC);
    // A player view already made this frame is made again, so the camera shows at once.
    vxEntity* local = gameLocal->LocalPlayer();
    if (local && local->IsOfClass(vxPlayer::Type) && local->renderView && local->renderView->time == gameLocal->time) {
        static_cast<vxPlayer*>(local)->ComputeRenderView();
    }
}

void vxCameraAnim::Stop() {
    // A camera that is no longer current must not clear its successor or activate the targets a
    // second time.
    if (gameLocal->GetCamera() != this) {
        return;
    }
    PrintCinematic(this, "stop");
    ClearActivityFlags(THINK_LOGIC);
    gameLocal->SetCamera(nullptr);
    if (threadNum) {
        vxThread::WakeThreadsWaitingFor(threadNum, this);
        // Cleared so that another thread can register with Event_SetCallback for the next run.
        threadNum = 0;
    }
    // Done last: a target may start another camera, which the SetCamera call above would otherwise
    // remove again.
    ActivateCameraTargets(this, activator.GetEntity());
}

void vxCameraAnim::Think() {
    // Works only while a cinematic is being skipped. Otherwise GetViewParms counts the passes.
    if (!(thinkFlags & THINK_LOGIC) || !gameLocal->skipCinematic) {
        return;
    }
    // One-frame animations never end.
    if (camera.Num() < 2) {
        return;
    }
    const frameSelection_t sel = SelectFrame(gameLocal->time - starttime, frameRate, vxList<int>());
    if (sel.frame < camera.Num() + cameraCuts.Num() - 1) {
        return;
    }
    if (cycle > 0) {
        cycle--;
    }
    if (cycle == 0) {
        Stop();
    } else {
        starttime += CycleLength();
    }
}

void vxCameraAnim::SetViewFromFrame(renderView_t* view, int frame) {
    const cameraFrame_t& f = camera[frame];
    view->viewAxis = f.q.ToMat3();
    view->viewOrigin = f.t + offset;
    view->fov_x = f.fov;
}

void vxCameraAnim::SetViewBetween(renderView_t* view, int frame, float lerp) {
    const cameraFrame_t& a = camera[frame];
    // The caller must leave room for frame + 1; GetViewParms deals with the last frame before it
    // gets here.
    const cameraFrame_t& b = camera[frame + 1];
    vxQuat q;
    // Rotations are expanded to full quaternions and interpolated along the arc, while position
    // and field of view blend linearly: 90 and 100 at 0.4 give 94.
    q.Slerp(a.q.ToQuat(), b.q.ToQuat(), lerp);
    view->viewAxis = q.ToMat3();
    view->viewOrigin = a.t * (1.0f - lerp) + b.t * lerp + offset;
    view->fov_x = a.fov * (1.0f - lerp) + b.fov * lerp;
}

// The base field of view was left in fov_x.
void vxCameraAnim::FinishView(renderView_t* view, int shownFrame) {
    gameLocal->CalcFov(view->fov_x, view->fov_x, view->fov_y);
    UpdatePVSAreasAtPoint(view->viewOrigin);
    if (g_showcamerainfo.GetBool()) {
        gameLocal->Print("^5Frame: ^7%d/%d\n\n\n", shownFrame + 1, camera.Num() - cameraCuts.Num());
    }
}

void vxCameraAnim::GetViewParms(renderView_t* view) {
    if (!view || camera.Num() == 0) {
        return;
    }
    // Repeats after each completed pass, so a long jump in time can use up several passes within
    // one view. It ends because the parser refuses passes shorter than 1 ms.
    for (;;) {
        const int time = gameLocal->time - starttime;
        const frameSelection_t sel = SelectFrame(time, frameRate, cameraCuts);
        if (g_debugCinematic.GetBool()) {
            // The cut count 16 ms earlier, always by the product.
            const int prevFrame = static_cast<int>(static_cast<long long>(frameRate) * (time - 16) / 1000);
            const int cuts = sel.realFrame - sel.frame;
            if (cuts != CutsReached(prevFrame, cameraCuts)) {
                gameLocal->Print("%d: '%s' cut %d\n", gameLocal->frameNum, Name(), cuts);
            }
        }
        // Before the start time the first frame is held. A camera with a single frame also stays
        // here and never reaches its end.
        if (sel.realFrame < 0 || camera.Num() == 1) {
            SetViewFromFrame(view, 0);
            FinishView(view, sel.frame);
            return;
        }
        // The last file frame has no successor to blend with, so reaching it ends the pass. A
        // cycle of 2 drops to 1 and plays again, then drops to 0 and stops.
        if (sel.realFrame >= camera.Num() - 1) {
            if (cycle > 0) {
                cycle--;
            }
            // A negative cycle stays negative: endless.
            if (cycle != 0) {
                starttime += CycleLength();
                continue;
            }
            Stop();
            vxEntity* current = gameLocal->GetCamera();
            // If a target started another camera during Stop, this view already shows it, with no
            // frame of the old one in between. The test against this prevents a call to itself
            // when a target restarted this same camera.
            if (current && current != this && current->IsOfClass(vxCamera::Type)) {
                static_cast<vxCamera*>(current)->GetViewParms(view);
                return;
            }
            SetViewFromFrame(view, camera.Num() - 1);
            FinishView(view, sel.frame);
            return;
        }
        if (sel.lerp == 0.0f) {
            SetViewFromFrame(view, sel.realFrame);
        } else {
            SetViewBetween(view, sel.realFrame, sel.lerp);
        }
        FinishView(view, sel.frame);
        return;
    }
}

void vxCameraAnim::Event_Activate(vxEntity* activatedBy) {
    // Stored before the switch, because Stop hands it on to the targets.
    activator = activatedBy;
    if (thinkFlags & THINK_LOGIC) {
        Stop();
    } else {
        Start();
    }
}

void vxCameraAnim::Event_SetCallback() {
    // Only one thread can wait, and only while this camera is current. The script receives 1 if it
    // was registered and 0 if there is nothing to wait for or another thread already holds the
    // place.
    if (gameLocal->GetCamera() == this && threadNum == 0) {
        threadNum = vxThread::CurrentThreadNum();
        vxThread::ReturnInt(1);
    } else {
        vxThread::ReturnInt(0);
    }
}
