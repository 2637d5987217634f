// vxSimpleWindow: the compact copy of a child window that needs no behaviour of its own: its
// name, variables, lookup, save-game codes, size, drawing and save record.
#ifndef VX_UI_SIMPLEWINDOW_H
#define VX_UI_SIMPLEWINDOW_H

#include <cstdint>

#include "core/lib/Str.h"
#include "ui/Rectangle.h"
#include "ui/WinVar.h"

class vxFile;
class vxGuiDrawContext;
class vxMaterial;
class vxUserInterfaceLocal;
class vxWindow;
struct vxWindowDrawEntry;

class vxSimpleWindow {
public:
    // Copies what drawing needs from a parsed window; bound variables join the parent's refresh.
    explicit vxSimpleWindow(vxWindow* win);
    virtual ~vxSimpleWindow() {}
    virtual void WriteToSaveGame(vxFile* file);
    // False at the first value the stream cannot give.
    virtual bool ReadFromSaveGame(vxFile* file);
    vxSimpleWindow(const vxSimpleWindow&) = delete;
    vxSimpleWindow& operator=(const vxSimpleWindow&) = delete;

    // Draws at an offset; leaves the context's transform at the identity.
    void Redraw(float x, float y);
    // Brings a background cinematic to the GUI's time when a redraw is asked for.
    void StateChanged(bool redraw);
    vxWinVar* GetWinVarByName(const char* varName);
    int GetBuiltinVariableCode(const vxWinVar* var, vxWindowDrawEntry* owner);
    int Size() const;
    // The variable a transition save-game code names; null for other codes.
    vxWinVar* VariableForCode(int code);

    vxStr name;
    vxUserInterfaceLocal* gui = nullptr;
    vxGuiDrawContext* dc = nullptr;
    uint32_t flags = 0;
    vxRectangle drawRect;
    vxRectangle clientRect;
    vxRectangle textRect;
    vxVec2 origin = vxVec2(0.0f, 0.0f);
    int fontNum = 0;
    float matScalex = 1.0f;
    float matScaley = 1.0f;
    float borderSize = 0.0f;
    int textAlign = 0;
    float textAlignx = 0.0f;
    float textAligny = 0.0f;
    int textShadow = 0;
    vxWinStr text;
    vxWinBool visible;
    vxWinRectangle rect;
    vxWinVec4 backColor;
    vxWinVec4 matColor;
    vxWinVec4 foreColor;
    vxWinVec4 borderColor;
    vxWinFloat textScale;
    vxWinFloat rotate;
    vxWinVec2 shear;
    vxWinBackground backGroundName;
    const vxMaterial* background = nullptr;
    vxWindow* parent = nullptr;
    vxWinBool hideCursor;
};

#endif
