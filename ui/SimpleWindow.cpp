// vxSimpleWindow: made from a parsed window, found by name and counted in the memory report.
#include "ui/SimpleWindow.h"

#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// A copy keeps the binding, a fresh copy of the name and the value; eval starts true.
template <class T>
void CopyVar(T& to, const T& from) {
    to.SetGuiInfo(from.GetDict(), from.GetRawName());
    to.SetValue(from.Value());
}

void CopyText(vxWinStr& to, const vxWinStr& from) {
    // The text is set while the variable has no dictionary, and the binding is attached only
    // afterwards.
    to.SetGuiInfo(nullptr, from.GetRawName());
    to.Set(from.c_str());
    to.SetGuiInfo(from.GetDict(), from.GetRawName());
}

}  // namespace

// Copies the window's layout, style and variables, so the window has to be fully parsed by then.
// The gui, draw context and parent are shared pointers to the same objects, not copies.
vxSimpleWindow::vxSimpleWindow(vxWindow* win) {
    name = win->GetName();
    gui = win->GetGui();
    dc = win->GetDrawContext();
    flags = win->GetFlags();
    drawRect = win->drawRect;
    clientRect = win->clientRect;
    textRect = win->textRect;
    origin = win->origin;
    fontNum = win->fontNum;
    matScalex = win->matScalex;
    matScaley = win->matScaley;
    borderSize = win->borderSize;
    textAlign = win->textAlign;
    textAlignx = win->textAlignx;
    textAligny = win->textAligny;
    textShadow = win->textShadow;
    CopyText(text, win->text);
    visible.SetGuiInfo(win->visible.GetDict(), win->visible.GetRawName());
    visible.SetValue(win->visible);
    CopyVar(rect, win->rect);
    CopyVar(backColor, win->backColor);
    CopyVar(matColor, win->matColor);
    CopyVar(foreColor, win->foreColor);
    CopyVar(borderColor, win->borderColor);
    textScale.SetGuiInfo(win->textScale.GetDict(), win->textScale.GetRawName());
    textScale.SetValue(win->textScale);
    rotate.SetGuiInfo(win->rotate.GetDict(), win->rotate.GetRawName());
    rotate.SetValue(win->rotate);
    shear = win->shear;
    backGroundName.SetGuiInfo(win->backGroundName.GetDict(), win->backGroundName.GetRawName());
    // A bound name is refreshed from its dictionary; an unbound one takes the window's material
    // name directly.
    if (backGroundName.GetDict()) {
        backGroundName.Update();
    } else {
        backGroundName.SetGuiInfo(nullptr, win->backGroundName.GetRawName());
        backGroundName.Set(win->backGroundName.MaterialName().c_str());
    }
    hideCursor.SetGuiInfo(win->hideCursor.GetDict(), win->hideCursor.GetRawName());
    hideCursor.SetValue(win->hideCursor);
    parent = win->GetParent();
    background = win->background;
    // Looked up from this object's own name, which may have just been updated. With no name or no
    // declaration manager, the window's material stays.
    if (backGroundName.MaterialName().Length() > 0 && declManager) {
        background = declManager->FindMaterial(backGroundName.MaterialName().c_str(), true);
    }
    // Hands out the address of this object's own member, so the pointer is good only while the
    // object stays at the same place in memory.
    backGroundName.SetMaterialPtr(&background);
    // Variables with a dictionary are registered with the parent. It receives pointers to members
    // of this object, not copies.
    if (parent) {
        vxWinVar* const bound[] = {&text,        &visible,   &rect,   &backColor, &matColor,      &foreColor,
                                   &borderColor, &textScale, &rotate, &shear,     &backGroundName};
        for (vxWinVar* var : bound) {
            if (var->GetDict()) {
                parent->AddBoundVariable(var);
            }
        }
    }
}

// Names are compared without regard to case; a name outside the table gives null, with no search
// in the parent.
vxWinVar* vxSimpleWindow::GetWinVarByName(const char* varName) {
    struct Named {
        const char* name;
        vxWinVar* var;
    };
    const Named vars[] = {{"background", &backGroundName},
                          {"visible", &visible},
                          {"rect", &rect},
                          {"backColor", &backColor},
                          {"matColor", &matColor},
                          {"foreColor", &foreColor},
                          {"borderColor", &borderColor},
                          {"textScale", &textScale},
                          {"rotate", &rotate},
                          {"shear", &shear},
                          {"text", &text}};
    for (const Named& n : vars) {
        if (vxStr::CompareNoCase(varName, n.name) == 0) {
            return n.var;
        }
    }
    return nullptr;
}

// Matches by address, so var must be a member of this very object. Variables without a code, such
// as text and visible, return -1 and leave owner untouched.
int vxSimpleWindow::GetBuiltinVariableCode(const vxWinVar* var, vxWindowDrawEntry* owner) {
    int code = -1;
    if (var == &rect) {
        code = 200;
    } else if (var == &backColor) {
        code = 232;
    } else if (var == &matColor) {
        code = 264;
    } else if (var == &foreColor) {
        code = 296;
    } else if (var == &borderColor) {
        code = 328;
    } else if (var == &textScale) {
        code = 360;
    } else if (var == &rotate) {
        code = 380;
    }
    if (code != -1 && owner) {
        // Exactly one of the two pointers is set, which tells the caller that the owner is a
        // simple window.
        owner->win = nullptr;
        owner->simp = this;
    }
    return code;
}

// Uses fixed figures instead of sizeof, so a new member does not change the result. The name's
// storage is added only when it has outgrown the string's built-in buffer.
int vxSimpleWindow::Size() const {
    const int recordSize = 512;
    int nameSize = 32 + (name.Allocated() > vxStr::BASE_BUFFER_SIZE ? name.Allocated() : 0);
    return recordSize + nameSize + text.Size() + backGroundName.Size();
}

// Only a material with a nonzero cinematic length needs work here; without a gui its time is 0.
void vxSimpleWindow::StateChanged(bool redraw) {
    if (redraw && background && background->CinematicLength() != 0) {
        background->UpdateCinematic(gui ? gui->GetTime() : 0);
    }
}

// Works out the rectangles relative to the parent, shifts them by x and y for drawing and shifts
// them back at the end. The drawing order is fill, material, border, shadow, text, each over the
// one before.
void vxSimpleWindow::Redraw(float x, float y) {
    if (!visible || !dc) {
        return;
    }
    const vxRectangle& r = rect.Value();
    drawRect = r;
    if (flags & WIN_INVERTRECT) {
        // An inverted rect gives its far corner: x 100 with width 40 starts drawing at 60.
        drawRect.x = r.x - r.w;
        drawRect.y = r.y - r.h;
    }
    clientRect = drawRect;
    // A rect of 10, 20, 100, 50 with a border of 2 gives a client area of 12, 22, 98, 48 and, with
    // no text alignment offsets, a text area of 14, 24, 96, 46. If width or height is not
    // positive, textRect keeps its last value.
    if (r.w > 0.0f && r.h > 0.0f) {
        if ((flags & WIN_BORDER) && borderSize != 0.0f) {
            clientRect.Set(drawRect.x + borderSize, drawRect.y + borderSize, r.w - borderSize, r.h - borderSize);
        }
        textRect.Set(clientRect.x + textAlignx + 2.0f, clientRect.y + textAligny + 2.0f, clientRect.w - 2.0f,
                     clientRect.h - 2.0f);
    }
    // The middle of rect is the pivot for rotation and shear. It stays relative to the parent; the
    // offset is added only in the SetTransform call, so it needs no undoing below.
    origin.Set(r.x + r.w / 2.0f, r.y + r.h / 2.0f);
    dc->SetFont(fontNum);

    drawRect.x += x;
    drawRect.y += y;
    clientRect.x += x;
    clientRect.y += y;
    textRect.x += x;
    textRect.y += y;

    vxWindow::SetTransform(dc, vxVec3(origin.x + x, origin.y + y, 0.0f), rotate, shear.Value());
    const bool noClip = (flags & WIN_NOCLIP) != 0;
    if (noClip) {
        dc->EnableClipping(false);
    }
    // The fourth colour component is the opacity, so a fully transparent fill is skipped, as is
    // the material below.
    if (backColor.Value().w > 0.0f) {
        dc->DrawFilledRect(drawRect.x, drawRect.y, drawRect.w, drawRect.h, backColor.Value());
    }
    if (background && matColor.Value().w > 0.0f) {
        float scalex = matScalex;
        float scaley = matScaley;
        // The scale follows the image's own size: a 256-pixel image in a rectangle 128 wide gets
        // 0.5.
        if (flags & WIN_NATURALMAT) {
            scalex = drawRect.w / static_cast<float>(background->GetImageWidth());
            scaley = drawRect.h / static_cast<float>(background->GetImageHeight());
        }
        dc->DrawMaterial(drawRect.x, drawRect.y, drawRect.w, drawRect.h, background, matColor.Value(), scalex, scaley);
    }
    if ((flags & WIN_BORDER) && borderSize != 0.0f) {
        dc->DrawRect(drawRect.x, drawRect.y, drawRect.w, drawRect.h, borderSize, borderColor.Value());
    }
    const bool wrap = !(flags & WIN_NOWRAP);
    // Drawn before the text so that the text covers it. Colour codes are stripped from a copy, as
    // they would otherwise tint the black shadow. A textShadow of 2 moves it 2 units right and
    // down.
    if (textShadow != 0 && text.Length()) {
        vxStr shadowText = text.Value();
        shadowText.RemoveColors();
        vxRectangle shadowRect = textRect;
        shadowRect.x += static_cast<float>(textShadow);
        shadowRect.y += static_cast<float>(textShadow);
        dc->DrawText(shadowText.c_str(), textScale, textAlign, vxVec4(0.0f, 0.0f, 0.0f, 1.0f), shadowRect, wrap, -1,
                     false, nullptr, 0);
    }
    if (text.Length()) {
        dc->DrawText(text.c_str(), textScale, textAlign, foreColor.Value(), textRect, wrap, -1, false, nullptr, 0);
    }

    // Later siblings in a rotated parent draw unrotated: the reset is to the identity, not the
    // parent's transform.
    dc->SetTransformInfo(vxVec3(0.0f, 0.0f, 0.0f), mat3Identity);
    // Clipping is a setting of the shared draw context, so it has to be switched back on for
    // whatever is drawn next.
    if (noClip) {
        dc->EnableClipping(true);
    }
    // Undoes the shift made before drawing. An empty rect does not recompute textRect, so without
    // this it would drift by x and y on every redraw. The early return at the top comes before the
    // shift and needs no undo.
    drawRect.x -= x;
    drawRect.y -= y;
    clientRect.x -= x;
    clientRect.y -= y;
    textRect.x -= x;
    textRect.y -= y;
}
