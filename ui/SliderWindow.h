// vxSliderWindow: a thumb on a horizontal or vertical track holding a value between two bounds,
// mirroring a console variable (and the GUI state key of the same name) or scrolling a buddy.
#ifndef VX_UI_SLIDERWINDOW_H
#define VX_UI_SLIDERWINDOW_H

#include "ui/Window.h"

class vxCVar;

class vxSliderWindow : public vxWindow {
public:
    vxSliderWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    explicit vxSliderWindow(vxUserInterfaceLocal* gui);
    ~vxSliderWindow() override;

    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) { return new vxSliderWindow(dc, gui); }

    int Allocated() override { return vxWindow::Allocated(); }
    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    void PostParse() override;
    void Activate(bool activate, vxStr& act) override;
    void Draw(int time, float x, float y) override;
    void DrawBackground(const vxRectangle& drawRect) override;
    const char* HandleMouseMove(float dx, float dy) override;
    void SetBuddy(vxWindow* buddy) override { buddyWindow = buddy; }
    void RunNamedEvent(const char* eventName) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    // For the edit and list windows that use a slider as their scroll bar.
    void InitWithDefaults(const char* newName, const vxRectangle& r, const vxVec4& foreColor, const vxVec4& matColor,
                          const char* background, const char* thumbShader, bool vertical, bool scrollbar);
    void SetRange(float lowValue, float highValue, float step);
    void SetValue(float newValue) { value = newValue; }
    float GetValue() const { return value; }
    float GetLow() const { return low; }
    float GetHigh() const { return high; }
    const vxRectangle& GetThumbRect() const { return thumbRect; }
    vxCVar* GetCVar() const { return cvar; }
    void InitCvar();
    // read: the console variable wins and is copied to the state; otherwise the state wins.
    void UpdateCvar(bool read, bool force = false);

    // Set from the thumb material; the tests give sizes without images.
    void SetThumbSize(float w, float h) {
        thumbWidth = w;
        thumbHeight = h;
    }

private:
    void CommonSliderInit();
    // After a change by input: the buddy is told, or the state and the console variable follow.
    void ValueChangedByInput();
    void TakeThumbMaterial(const char* materialName);

    vxWinFloat value;
    float low = 0.0f;
    float high = 100.0f;
    float thumbWidth = 0.0f;
    float thumbHeight = 0.0f;
    float stepSize = 1.0f;
    vxRectangle thumbRect;
    const vxMaterial* thumbMaterial = nullptr;
    bool vertical = false;
    bool verticalFlip = false;
    bool scrollbar = false;
    vxWindow* buddyWindow = nullptr;
    vxStr thumbShader;
    vxWinStr cvarName;
    vxCVar* cvar = nullptr;
    vxWinBool liveUpdate;
    vxWinStr cvarGroup;
};

#endif
