// vxRenderWindow: one model, optionally animated, lit by one light and seen from one camera,
// rendered by the renderer into the window's rectangle from a render world of its own.
#ifndef VX_UI_RENDERWINDOW_H
#define VX_UI_RENDERWINDOW_H

#include "renderer/RenderWorld.h"
#include "ui/Window.h"

class vxMD5Anim;

class vxRenderWindow : public vxWindow {
public:
    vxRenderWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    explicit vxRenderWindow(vxUserInterfaceLocal* gui);
    ~vxRenderWindow() override;

    // The constructor the window parser uses for "renderDef".
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);

    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    void Draw(int time, float x, float y) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    const renderView_t& GetRenderView() const { return renderView; }
    const renderEntity_t& GetModelEntity() const { return modelEntity; }
    vxRenderWorld* GetRenderWorld() const { return renderWorld; }
    int AnimEndTime() const { return animEndTime; }

    vxWinStr modelName;
    vxWinStr animName;
    vxWinVec4 lightOrigin;
    vxWinVec4 lightColor;
    vxWinVec4 modelOrigin;
    vxWinVec4 modelRotate;
    vxWinVec4 viewOffset;
    vxWinBool needsRender;

private:
    void RenderInit();
    void PreRender();
    void Render(int time);
    void BuildAnimation(int time);

    renderView_t renderView;
    vxRenderWorld* renderWorld = nullptr;  // owned
    renderEntity_t modelEntity;
    renderLight_t lightParms;
    const vxMD5Anim* modelAnim = nullptr;
    int lightDef = -1;
    int modelDef = -1;
    vxStr animClass;
    int animLength = 0;
    int animEndTime = -1;
    bool updateAnimation = true;
    // The posed joints, kept across scene rebuilds and freed with the window.
    int numJoints = 0;
    vxJointMat* joints = nullptr;
};

#endif
