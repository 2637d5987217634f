// The slider window: its definition keys, the console-variable mirror, key steps, dragging along
// the track and the thumb's drawing.
#include "ui/SliderWindow.h"

#include <cstdlib>
#include <cstring>

#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// The material of a name, made default when missing; an empty name gives the default material.
const vxMaterial* FindGuiMaterial(const char* name) {
    // Without a declaration manager the result is null, so callers test the material before asking
    // for its size or sort.
    if (!declManager) {
        return nullptr;
    }
    return declManager->FindMaterial(name && name[0] ? name : "_default", true);
}

}  // namespace

vxSliderWindow::vxSliderWindow(vxGuiDrawContext* context, vxUserInterfaceLocal* g) : vxWindow(context, g) {
    CommonSliderInit();
}

vxSliderWindow::vxSliderWindow(vxUserInterfaceLocal* g) : vxWindow(g) { CommonSliderInit(); }

vxSliderWindow::~vxSliderWindow() {}

// Runs from both constructors, before any definition is parsed. Setting liveUpdate here means a
// slider follows its console variable unless the definition or a script turns that off.
void vxSliderWindow::CommonSliderInit() {
    thumbRect = vxRectangle(0.0f, 0.0f, 0.0f, 0.0f);
    thumbMaterial = FindGuiMaterial("_default");
    value = 0.0f;
    liveUpdate = true;
}

// The slider's own four names are matched first, ignoring case, and return without touching owner;
// other names go to the base window.
vxWinVar* vxSliderWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    if (vxStr::CompareNoCase(varName, "value") == 0) {
        return &value;
    }
    if (vxStr::CompareNoCase(varName, "cvar") == 0) {
        return &cvarName;
    }
    if (vxStr::CompareNoCase(varName, "liveUpdate") == 0) {
        return &liveUpdate;
    }
    if (vxStr::CompareNoCase(varName, "cvarGroup") == 0) {
        return &cvarGroup;
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

// Returns true once a key's value has been taken from src, and leaves unknown keys to the base
// class. The bounds are stored as given, in whatever order they come; Draw and DrawBackground skip
// a range that is zero or negative.
bool vxSliderWindow::ParseWindowKey(const char* key, vxParser* src) {
    if (vxStr::CompareNoCase(key, "stepsize") == 0 || vxStr::CompareNoCase(key, "step") == 0) {
        stepSize = src->ParseFloat();
    } else if (vxStr::CompareNoCase(key, "low") == 0) {
        low = src->ParseFloat();
    } else if (vxStr::CompareNoCase(key, "high") == 0) {
        high = src->ParseFloat();
    } else if (vxStr::CompareNoCase(key, "vertical") == 0) {
        vertical = src->ParseBool();
    } else if (vxStr::CompareNoCase(key, "verticalflip") == 0) {
        verticalFlip = src->ParseBool();
    } else if (vxStr::CompareNoCase(key, "scrollbar") == 0) {
        scrollbar = src->ParseBool();
    } else if (vxStr::CompareNoCase(key, "thumbshader") == 0) {
        ParseString(src, thumbShader);
        FindGuiMaterial(thumbShader.c_str());  // loaded while parsing
    } else {
        return vxWindow::ParseWindowKey(key, src);
    }
    return true;
}

void vxSliderWindow::TakeThumbMaterial(const char* materialName) {
    thumbMaterial = FindGuiMaterial(materialName);
    if (thumbMaterial) {
        thumbMaterial->SetSort(-2.0f);
        // The thumb's size comes from its image. If either side is still zero, Draw asks the
        // material again.
        thumbWidth = static_cast<float>(thumbMaterial->GetImageWidth());
        thumbHeight = static_cast<float>(thumbMaterial->GetImageHeight());
    }
}

// The console variable is looked up last, once parsing has filled cvarName. The value starts at 0
// here; the variable's own value arrives with Activate or Draw.
void vxSliderWindow::PostParse() {
    vxWindow::PostParse();
    value = 0.0f;
    TakeThumbMaterial(thumbShader.c_str());
    flags |= WIN_CANFOCUS | WIN_HOLDCAPTURE;
    InitCvar();
}

// Builds a slider from code instead of a definition. No console variable is looked up here, so
// until InitCvar finds one the slider draws only if it has been given a buddy.
void vxSliderWindow::InitWithDefaults(const char* newName, const vxRectangle& r, const vxVec4& fore, const vxVec4& mat,
                                      const char* backgroundName, const char* thumbName, bool isVertical,
                                      bool isScrollbar) {
    PrepareForParse(newName);
    rect = r;
    foreColor = fore;
    matColor = mat;
    TakeThumbMaterial(thumbName);
    background = FindGuiMaterial(backgroundName);
    if (background) {
        background->SetSort(-2.0f);
    }
    vertical = isVertical;
    scrollbar = isScrollbar;
    flags |= WIN_HOLDCAPTURE;
}

void vxSliderWindow::SetRange(float lowValue, float highValue, float step) {
    low = lowValue;
    high = highValue;
    stepSize = step;
}

// A null cvar switches the slider off: UpdateCvar, Draw and DrawBackground check for it. A slider
// with a buddy needs no variable, so an empty name draws no warning there.
void vxSliderWindow::InitCvar() {
    if (cvarName.Length() == 0) {
        if (!buddyWindow) {
            common->Warning("vxSliderWindow::InitCvar: gui '%s' window '%s' has an empty cvar string",
                            GetGuiSourceFile(), GetName());
        }
        cvar = nullptr;
        return;
    }
    cvar = cvarSystem ? cvarSystem->Find(cvarName.c_str()) : nullptr;
    if (!cvar) {
        common->Warning("vxSliderWindow::InitCvar: gui '%s' window '%s' references undefined cvar '%s'",
                        GetGuiSourceFile(), GetName(), cvarName.c_str());
    }
}

void vxSliderWindow::UpdateCvar(bool read, bool force) {
    if (buddyWindow || !cvar || (!force && !liveUpdate)) {
        return;
    }
    // This replaces value in both directions, so a caller that wants its new value written must
    // have put it in the state first.
    value = cvar->GetFloat();
    const float stateValue = gui ? gui->GetStateFloat(cvarName.c_str()) : 0.0f;
    if (stateValue == static_cast<float>(value)) {
        return;
    }
    if (read) {
        if (gui) {
            gui->SetStateFloat(cvarName.c_str(), value);
        }
    } else {
        value = stateValue;
        cvar->SetFloat(stateValue);
    }
}

// The state is set before UpdateCvar because a write takes its number from the state, not from
// value. With liveUpdate off the change waits in the state until a forced write. With a buddy
// UpdateCvar returns at once.
void vxSliderWindow::ValueChangedByInput() {
    if (buddyWindow) {
        buddyWindow->BuddyChanged(this);
    } else if (gui) {
        gui->SetStateFloat(cvarName.c_str(), value);
    }
    UpdateCvar(false);
}

const char* vxSliderWindow::HandleEvent(const sysEvent_t* event, bool*) {
    if (event->type != SYSEV_KEY || !event->value2) {
        return "";
    }
    const int key = event->value;
    if (key == K_MOUSE1) {
        // Capture must come first, since HandleMouseMove returns at once without WIN_CAPTURE. The
        // call then moves the value to the cursor without waiting for the mouse to move.
        SetCaptureChild(this);
        HandleMouseMove(0.0f, 0.0f);
        return "";
    }
    const float cursorY = gui ? gui->CursorY() : 0.0f;
    // The second mouse button steps up or down by comparing the cursor with the thumb's top edge
    // as last drawn; exactly on the edge neither step is taken.
    if (key == K_RIGHTARROW || key == K_KP_RIGHTARROW || (key == K_MOUSE2 && cursorY > thumbRect.y)) {
        value = value + stepSize;
    }
    if (key == K_LEFTARROW || key == K_KP_LEFTARROW || (key == K_MOUSE2 && cursorY < thumbRect.y)) {
        value = value - stepSize;
    }
    ValueChangedByInput();
    return "";
}

void vxSliderWindow::Activate(bool activate, vxStr& act) {
    vxWindow::Activate(activate, act);
    if (activate) {
        // Forced, so that even a slider with liveUpdate off starts from the console variable's
        // current value.
        UpdateCvar(true, true);
    }
}

void vxSliderWindow::Draw(int, float, float) {
    vxVec4 color = foreColor.Value();
    if (!cvar && !buddyWindow) {
        return;
    }
    if ((thumbWidth == 0.0f || thumbHeight == 0.0f) && thumbMaterial) {
        thumbWidth = static_cast<float>(thumbMaterial->GetImageWidth());
        thumbHeight = static_cast<float>(thumbMaterial->GetImageHeight());
    }
    // Reading on each draw makes changes from elsewhere, such as the console, show on the thumb.
    // The clamp below alters value alone, not the state or the variable.
    UpdateCvar(true);
    if (value > high) {
        value = high;
    }
    if (low > value) {
        value = low;
    }
    const float range = high - low;
    // Also keeps the division below from dividing by zero.
    if (range <= 0.0f) {
        return;
    }
    float t = (value - low) / range;
    if (vertical) {
        if (verticalFlip) {
            t = 1.0f - t;
        }
        thumbRect = vxRectangle(drawRect.x, drawRect.y + (drawRect.h - thumbHeight) * t, thumbWidth, thumbHeight);
    } else {
        // The thumb travels the track less its own width. With drawRect.x 100, width 216, a 16
        // wide thumb and t 0.25, it is drawn at 100 + 200 * 0.25 = 150.
        thumbRect = vxRectangle(drawRect.x + (drawRect.w - thumbWidth) * t, drawRect.y, thumbWidth, thumbHeight);
    }
    const float cx = gui ? gui->CursorX() : 0.0f;
    const float cy = gui ? gui->CursorY() : 0.0f;
    if (hovered && !noEvents && ContainsPoint(cx, cy)) {
        color = hoverColor.Value();
    } else {
        hovered = false;
    }
    // During a drag the highlight stays even when the cursor has left the window.
    if (flags & WIN_CAPTURE) {
        color = hoverColor.Value();
        hovered = true;
    }
    // Tested this late so that thumbRect, which GetThumbRect returns and HandleEvent compares
    // with, is up to date even without a context.
    if (!dc) {
        return;
    }
    dc->DrawMaterial(thumbRect.x, thumbRect.y, thumbRect.w, thumbRect.h, thumbMaterial, color, 1.0f, 1.0f);
    if (flags & WIN_FOCUS) {
        dc->DrawRect(thumbRect.x + 1.0f, thumbRect.y + 1.0f, thumbRect.w - 2.0f, thumbRect.h - 2.0f, 1.0f, color);
    }
}

void vxSliderWindow::DrawBackground(const vxRectangle& r) {
    if ((!cvar && !buddyWindow) || high - low <= 0.0f) {
        return;
    }
    vxRectangle track = r;
    // Half a thumb is cut from each end, so the track stops where the thumb's centre stops: 200
    // high with a 20 high thumb becomes 180, starting 10 lower. A scroll bar keeps its full
    // length.
    if (!scrollbar) {
        if (vertical) {
            track.y += thumbHeight * 0.5f;
            track.h -= thumbHeight;
        } else {
            track.x += thumbWidth * 0.5f;
            track.w -= thumbWidth;
        }
    }
    vxWindow::DrawBackground(track);
}

// Ignores the movement passed in and works from the cursor's position, so the value cannot drift
// from the cursor during a drag. Every captured move is published, even when the value stays the
// same.
const char* vxSliderWindow::HandleMouseMove(float, float) {
    if (!(flags & WIN_CAPTURE) || !gui) {
        return "";
    }
    if (vertical) {
        const float top = screenY + thumbHeight * 0.5f;
        const float span = drawRect.h - thumbHeight;
        const float cy = gui->CursorY();
        if (cy < top) {
            value = verticalFlip ? high : low;
        } else if (cy > top + span) {
            value = verticalFlip ? low : high;
        } else if (span <= 0.0f) {
            value = low;  // a track of no length has only its start
        } else {
            // With thumbHeight 20 and drawRect.h 220, span is 200; a cursor 50 below top gives t
            // 0.25, or 25 on a range of 0 to 100, and 75 when flipped.
            float t = (cy - top) / span;
            if (verticalFlip) {
                t = 1.0f - t;
            }
            value = low + (high - low) * t;
        }
    } else {
        // A whole thumb width off each end, where the vertical track takes half a thumb.
        const float left = screenX + thumbWidth;
        // With a 16 wide thumb and drawRect.w 232, span is 200, so a cursor 50 past left gives a
        // quarter of the range.
        const float span = drawRect.w - 2.0f * thumbWidth;
        const float cx = gui->CursorX();
        if (cx < left) {
            value = low;
        } else if (cx > left + span) {
            value = high;
        } else if (span <= 0.0f) {
            value = low;
        } else {
            value = low + (high - low) * (cx - left) / span;
        }
    }
    ValueChangedByInput();
    return "";
}

// The text after the prefix must equal cvarGroup, case included. Both updates are forced, so a
// group of sliders with liveUpdate off can be loaded or committed together by one event. Other
// events are ignored here.
void vxSliderWindow::RunNamedEvent(const char* eventName) {
    if (strncmp(eventName, "cvar read ", 10) == 0) {
        if (strcmp(eventName + 10, cvarGroup.c_str()) == 0) {
            UpdateCvar(true, true);
        }
    } else if (strncmp(eventName, "cvar write ", 11) == 0) {
        if (strcmp(eventName + 11, cvarGroup.c_str()) == 0) {
            UpdateCvar(false, true);
        }
    }
}
