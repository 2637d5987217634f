// Window drawing: laying the rectangles out, rotation and shear into the drawing context, the
// background, border and text, the children, the cursor and the debugging overlays.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "core/math/Rotation.h"
#include "framework/CVarSystem.h"
#include "renderer/Material.h"
#include "ui/DeviceContext.h"
#include "ui/SimpleWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

// Lays out a window's rectangles and draws the window and its children into a drawing context.
// Redraw drives a pass: it rebuilds the rectangles from rect, moves them by the parent's offset,
// applies the transform, then draws background, frame, text and children in that order, so later
// things cover earlier ones. Children take the corner of the moved clientRect as their offset.
// Between passes drawRect and clientRect are relative to the parent, so a move at the start needs
// its reverse at the end.
extern vxCVar gui_debug;
extern vxCVar gui_edit;

namespace {

const vxVec4 colorWhite(1.0f, 1.0f, 1.0f, 1.0f);
const vxVec4 colorRed(1.0f, 0.0f, 0.0f, 1.0f);
const vxVec4 colorBlack(0.0f, 0.0f, 0.0f, 1.0f);

int CVarInt(const char* name) { return cvarSystem ? cvarSystem->GetCVarInteger(name) : 0; }

void Move(vxRectangle& r, float x, float y) {
    r.x += x;
    r.y += y;
}

// An overlay text in white, without wrapping.
void DrawOverlay(vxGuiDrawContext* dc, const char* text, float scale, const vxRectangle& r) {
    dc->DrawText(text, scale, 0, colorWhite, r, false, -1, false, nullptr, 0);
}

}  // namespace

// Rotates about the z axis through pivot, then multiplies in the shear. The context gets the
// result if an element is more than 1e-6 off the identity: a shear of 0.5 with no rotation is, an
// angle and shear of 0 are not.
void vxWindow::SetTransform(vxGuiDrawContext* dc, const vxVec3& pivot, float angle, const vxVec2& shearXY) {
    vxMat3 m = mat3Identity;
    if (angle != 0.0f) {
        vxRotation rotation(pivot, vxVec3(0.0f, 0.0f, 1.0f), angle);
        m = rotation.ToMat3();
    }
    if (shearXY.x != 0.0f || shearXY.y != 0.0f) {
        const vxMat3 s(1.0f, shearXY.x, 0.0f, shearXY.y, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        m = m * s;
    }
    // Below the threshold the context keeps its transform: children draw with their parent's.
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) {
            if (std::fabs(m[row][col] - mat3Identity[row][col]) > 1e-6f) {
                dc->SetTransformInfo(pivot, m);
                return;
            }
        }
    }
}

// Derives the rectangles from rect, so moves made in earlier passes do not add up. With rect (10,
// 20, 100, 50), a border of 2 and zero text offsets, drawRect is (10, 20, 100, 50), clientRect
// (12, 22, 98, 48) and textRect (14, 24, 96, 46).
void vxWindow::LayoutRects(float xOffset, float yOffset) {
    const vxRectangle& r = rect.Value();
    drawRect = r;
    // The position names the far corner here: (10, 20, 100, 50) is drawn from (-90, -30).
    if (flags & WIN_INVERTRECT) {
        drawRect.x = r.x - r.w;
        drawRect.y = r.y - r.h;
    }
    drawRect.x += xOffset;
    drawRect.y += yOffset;
    clientRect = drawRect;
    // Without a positive size clientRect stays equal to drawRect and textRect keeps its earlier
    // value.
    if (r.w > 0.0f && r.h > 0.0f) {
        if ((flags & WIN_BORDER) && borderSize != 0.0f) {
            // The border is taken off once from the size, as stored definitions rely on.
            clientRect.Set(drawRect.x + borderSize, drawRect.y + borderSize, r.w - borderSize, r.h - borderSize);
        }
        textRect.Set(clientRect.x + textAlignx + 2.0f, clientRect.y + textAligny + 2.0f, clientRect.w - 2.0f,
                     clientRect.h - 2.0f);
    }
    // The centre comes from rect without the offsets; ApplyTransform adds those of the pass.
    origin.Set(r.x + r.w / 2.0f, r.y + r.h / 2.0f);
}

// Makes the same moves as Redraw without drawing, to bring screenX and screenY up to date. A child
// at x 5 in a parent whose moved clientRect starts at 12 gets screenX 17. Simple windows are
// passed over.
void vxWindow::LayoutTree(float x, float y) {
    LayoutRects(0.0f, 0.0f);
    Move(drawRect, x, y);
    Move(clientRect, x, y);
    screenX = drawRect.x;
    screenY = drawRect.y;
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].win) {
            drawList[i].win->LayoutTree(clientRect.x, clientRect.y);
        }
    }
    Move(drawRect, -x, -y);
    Move(clientRect, -x, -y);
}

void vxWindow::SetRectAndLayout(float x, float y, float w, float h) {
    rect = vxRectangle(x, y, w, h);
    LayoutRects(0.0f, 0.0f);
}

// origin is relative to the parent, so x and y bring the pivot into the same space as the moved
// drawRect.
void vxWindow::ApplyTransform(float x, float y) {
    SetTransform(dc, vxVec3(origin.x + x, origin.y + y, 0.0f), rotate, shear);
}

void vxWindow::DrawBackground(const vxRectangle& r) {
    if (backColor.Value().w != 0.0f) {
        dc->DrawFilledRect(r.x, r.y, r.w, r.h, backColor.Value());
    }
    if (background && matColor.Value().w != 0.0f) {
        float scalex = matScalex;
        float scaley = matScaley;
        // The scale becomes window size over image size: 256 units across a 64 wide image give 4.
        if (flags & WIN_NATURALMAT) {
            scalex = r.w / static_cast<float>(background->GetImageWidth());
            scaley = r.h / static_cast<float>(background->GetImageHeight());
        }
        dc->DrawMaterial(r.x, r.y, r.w, r.h, background, matColor.Value(), scalex, scaley);
    }
}

void vxWindow::DrawFrame(const vxRectangle& r) {
    if ((flags & WIN_BORDER) && borderSize != 0.0f && borderColor.Value().w != 0.0f) {
        dc->DrawRect(r.x, r.y, r.w, r.h, borderSize, borderColor.Value());
    }
}

void vxWindow::Draw(int, float, float) {
    if (text.GetDict() && text.GetRawName() && text.GetRawName()[0]) {
        text.Update();
    }
    if (text.Length() == 0) {
        return;
    }
    const bool wrap = !(flags & WIN_NOWRAP);
    if (textShadow != 0) {
        vxStr shadowText = text.Value();
        // Colour codes would tint the shadow, so they are stripped, from a copy because the text
        // itself still needs them.
        shadowText.RemoveColors();
        vxRectangle shadowRect = textRect;
        Move(shadowRect, textShadow, textShadow);
        dc->DrawText(shadowText.c_str(), textScale, textAlign, colorBlack, shadowRect, wrap, -1, false, nullptr, 0);
    }
    dc->DrawText(text.c_str(), textScale, textAlign, foreColor.Value(), textRect, wrap, -1, false, nullptr, 0);
    if (gui_edit.GetBool()) {
        char label[64];
        const vxRectangle& r = rect.Value();
        // Both labels lie outside the window: for rect (10, 20, 100, 50) they start at (10, 5) and
        // (110, 75), where clipping to the client area would cut them.
        dc->EnableClipping(false);
        vxStr::snPrintf(label, sizeof(label), "x: %i  y: %i", vxMath::FloatToIntSat(r.x), vxMath::FloatToIntSat(r.y));
        dc->DrawText(label, 0.25f, 0, colorWhite, vxRectangle(r.x, r.y - 15.0f, 100.0f, 20.0f), false, -1, false,
                     nullptr, 0);
        vxStr::snPrintf(label, sizeof(label), "w: %i  h: %i", vxMath::FloatToIntSat(r.w), vxMath::FloatToIntSat(r.h));
        dc->DrawText(label, 0.25f, 0, colorWhite, vxRectangle(r.x + r.w, r.y + r.h + 5.0f, 100.0f, 20.0f), false, -1,
                     false, nullptr, 0);
        dc->EnableClipping(true);
    }
}

// Relies on being called from Redraw while the rectangles are moved: mode 2 prints rect relative
// to the parent but drawRect and clientRect with the offset added. Modes other than 1 and 2 draw
// nothing.
void vxWindow::DrawDebugInfo() {
    const int mode = gui_debug.GetInteger();
    dc->EnableClipping(false);
    if (mode == 1) {
        dc->DrawRect(drawRect.x, drawRect.y, drawRect.w, drawRect.h, 1.0f, colorRed);
    } else if (mode == 2) {
        // Built as a text of its own so any window text fits.
        vxStr info;
        char line[128];
        if (text.Length()) {
            info = text.c_str();
            info += "\n";
        }
        const vxRectangle& r = rect.Value();
        vxStr::snPrintf(line, sizeof(line), "Rect: %0.1f, %0.1f, %0.1f, %0.1f\n", r.x, r.y, r.w, r.h);
        info += line;
        vxStr::snPrintf(line, sizeof(line), "Draw Rect: %0.1f, %0.1f, %0.1f, %0.1f\n", drawRect.x, drawRect.y,
                        drawRect.w, drawRect.h);
        info += line;
        vxStr::snPrintf(line, sizeof(line), "Client Rect: %0.1f, %0.1f, %0.1f, %0.1f\n", clientRect.x, clientRect.y,
                        clientRect.w, clientRect.h);
        info += line;
        vxStr::snPrintf(line, sizeof(line), "Cursor: %0.1f : %0.1f\n", gui ? gui->CursorX() : 0.0f,
                        gui ? gui->CursorY() : 0.0f);
        info += line;
        dc->DrawText(info.c_str(), textScale, textAlign, foreColor.Value(), textRect, true, -1, false, nullptr, 0);
    }
    dc->EnableClipping(true);
}

void vxWindow::Redraw(float x, float y) {
    // A value of 1 does nothing at all, 2 lets a desktop window run its frame but draws nothing, 3
    // draws without running the frame, and 5 or more leaves out Draw.
    const int skip = CVarInt("r_skipGuiShaders");
    const int time = gui ? gui->GetTime() : 0;
    if (skip == 1 || !dc) {
        return;
    }
    bool fixFor43 = false;
    if (!(flags & WIN_DESKTOP)) {
        if (skip == 2) {
            return;
        }
    } else {
        if (skip != 3) {
            // With lastRunTime 990, a redraw at 1000 does not run the frame and one at 1006 does.
            // This comes ahead of the visibility test, so a hidden desktop still advances.
            if (time - lastRunTime >= 16) {
                RunFrame(time);
                if (skip == 2) {
                    return;
                }
            } else if (skip == 2) {
                return;
            }
        }
        const int scale43 = CVarInt("r_scaleMenusTo43");
        // A negative r_scaleMenusTo43 scales every desktop window, a positive one those flagged as
        // menu GUIs, and 0 leaves it to WIN_SCALETO43.
        if ((flags & WIN_SCALETO43) || scale43 < 0 || ((flags & WIN_MENUGUI) && scale43 != 0)) {
            fixFor43 = true;
            dc->SetMenuScaleFix(true);
        }
    }

    char overlay[256];
    if (flags & WIN_SHOWTIME) {
        const char* guiName = gui ? gui->State().GetString("name", "") : "";
        vxStr::snPrintf(overlay, sizeof(overlay), " %0.1f seconds\n%s",
                        static_cast<float>(time - timelineStart) / 1000.0f, guiName);
        DrawOverlay(dc, overlay, 0.35f, vxRectangle(100.0f, 0.0f, 80.0f, 80.0f));
    }
    if (flags & WIN_SHOWCOORDS) {
        dc->EnableClipping(false);
        const vxRectangle& r = rect.Value();
        vxStr::snPrintf(overlay, sizeof(overlay), "x: %i y: %i  cursorx: %i cursory: %i", vxMath::FloatToIntSat(r.x),
                        vxMath::FloatToIntSat(r.y), gui ? vxMath::FloatToIntSat(gui->CursorX()) : 0,
                        gui ? vxMath::FloatToIntSat(gui->CursorY()) : 0);
        DrawOverlay(dc, overlay, 0.25f, vxRectangle(0.0f, 0.0f, 100.0f, 20.0f));
        dc->EnableClipping(true);
    }

    // The overlays above appear for hidden windows too. This return has to switch the menu scaling
    // off itself, or it would stay on.
    if (!visible) {
        if (fixFor43) {
            dc->SetMenuScaleFix(false);
        }
        return;
    }

    // The layout has to come first, as it rewrites the rectangles from rect and would wipe out the
    // moves.
    LayoutRects(0.0f, 0.0f);
    dc->SetFont(fontNum);
    dc->SetSize(forceAspectWidth, forceAspectHeight);
    Move(drawRect, x, y);
    Move(clientRect, x, y);
    Move(textRect, x, y);
    screenX = drawRect.x;
    screenY = drawRect.y;

    vxVec3 oldOrigin;
    vxMat3 oldTransform;
    dc->GetTransformInfo(oldOrigin, oldTransform);
    ApplyTransform(x, y);

    DrawBackground(drawRect);
    DrawFrame(drawRect);
    const bool clip = !(flags & WIN_NOCLIP);
    if (clip) {
        // Pushed after the background and frame, because clientRect starts inside the border and
        // would cut its top and left sides.
        dc->PushClipRect(clientRect);
    }
    if (skip < 5) {
        Draw(time, x, y);
    }
    if (gui_debug.GetInteger()) {
        DrawDebugInfo();
    }
    // List order is drawing order. clientRect must still hold the moved position here.
    for (int i = 0; i < drawList.Num(); i++) {
        const vxWindowDrawEntry& entry = drawList[i];
        if (entry.simp) {
            entry.simp->Redraw(clientRect.x, clientRect.y);
        } else if (entry.win) {
            entry.win->Redraw(clientRect.x, clientRect.y);
        }
    }
    dc->SetTransformInfo(oldOrigin, oldTransform);
    if (clip) {
        dc->PopClipRect();
    }

    const bool desktopCursor = (flags & WIN_DESKTOP) && !(flags & WIN_NOCURSOR) && !hideCursor && gui &&
                               (gui->IsActive() || (flags & WIN_MENUGUI));
    if (gui && (gui_edit.GetBool() || desktopCursor)) {
        // Under the identity the cursor is neither turned nor sheared by a window's transform.
        dc->SetTransformInfo(vxVec3(0.0f, 0.0f, 0.0f), mat3Identity);
        gui->DrawCursor();
    }
    if (gui_debug.GetInteger() && (flags & WIN_DESKTOP)) {
        dc->EnableClipping(false);
        vxStr::snPrintf(overlay, sizeof(overlay), "x: %1.f y: %1.f", gui ? gui->CursorX() : 0.0f,
                        gui ? gui->CursorY() : 0.0f);
        DrawOverlay(dc, overlay, 0.25f, vxRectangle(0.0f, 0.0f, 100.0f, 20.0f));
        DrawOverlay(dc, GetGuiSourceFile(), 0.25f, vxRectangle(0.0f, 20.0f, 300.0f, 20.0f));
        dc->EnableClipping(true);
    }
    if (fixFor43) {
        dc->SetMenuScaleFix(false);
    }
    Move(drawRect, -x, -y);
    Move(clientRect, -x, -y);
    Move(textRect, -x, -y);
}
