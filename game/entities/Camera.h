// Cinematic cameras: the abstract vxCamera the game local shows while one is current, the
// fixed or attached vxCameraView, and vxCameraAnim, which plays a recorded md5camera path with
// its cuts and cycles and wakes the script thread waiting for it.
#ifndef VX_GAME_ENTITIES_CAMERA_H
#define VX_GAME_ENTITIES_CAMERA_H

#include "core/lib/List.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxLexer;
class vxRestoreGame;
class vxSaveGame;

extern const vxEventDef EV_Camera_Start;
extern const vxEventDef EV_Camera_Stop;

class vxCamera : public vxEntity {
public:
    ABSTRACT_PROTOTYPE(vxCamera);

    // Fills the view origin, axis and both fields of view of the view.
    virtual void GetViewParms(renderView_t* view) = 0;
    // Ends the camera's shot.
    virtual void Stop() = 0;
    // The entity's render view passed through GetViewParms.
    renderView_t* GetRenderView() override;
};

class vxCameraView : public vxCamera {
public:
    CLASS_PROTOTYPE(vxCameraView);

    vxCameraView();
    ~vxCameraView() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void GetViewParms(renderView_t* view) override;
    void Stop() override;

    float fov;
    // Handles: a removed entity is never followed by the next view.
    vxEntityPtr<vxEntity> attachedTo;    // its origin (and axis) feed the view; none = this entity
    vxEntityPtr<vxEntity> attachedView;  // the view looks at it; none = use the axis

private:
    void Event_Activate(vxEntity* activator);
    void Event_SetAttachments();
};

// One frame of a camera file: orientation with w recomputed, position and field of view.
struct cameraFrame_t {
    vxCQuat q;
    vxVec3 t;
    float fov;
};

class vxCameraAnim : public vxCamera {
public:
    CLASS_PROTOTYPE(vxCameraAnim);

    vxCameraAnim();
    ~vxCameraAnim() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void GetViewParms(renderView_t* view) override;
    void Stop() override;
    void Start();

    // Reads the md5camera text into the frame and cut lists; a fault is the lexer's error,
    // which names file and line.
    void ParseCamera(const char* text, int length, const char* fileName);

    // The frame a time in ms since the start shows: the file frame before and after the cut
    // skip, and the fraction towards the next one.
    struct frameSelection_t {
        int frame;
        int realFrame;
        float lerp;
    };
    static frameSelection_t SelectFrame(int time, int rate, const vxList<int>& cuts);
    // One pass in ms: the playable frames at the frame rate.
    int CycleLength() const;

    int NumFrames() const { return camera.Num(); }
    const vxList<int>& Cuts() const { return cameraCuts; }
    const cameraFrame_t& Frame(int i) const { return camera[i]; }

    int threadNum;
    vxVec3 offset;
    int frameRate;
    int starttime;
    int cycle;

private:
    vxList<int> cameraCuts;
    vxList<cameraFrame_t> camera;
    vxEntityPtr<vxEntity> activator;

    void LoadAnim();
    void SetViewFromFrame(renderView_t* view, int frame);
    void SetViewBetween(renderView_t* view, int frame, float lerp);
    void FinishView(renderView_t* view, int shownFrame);
    void Event_Start() { Start(); }
    void Event_Stop() { Stop(); }
    void Event_Activate(vxEntity* activator);
    void Event_SetCallback();
};

#endif
