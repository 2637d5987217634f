// Window save games: the record of a full window and of its transitions, written raw in the
// host's byte order, and read back over a tree freshly parsed from the same definition file.
// The reader checks every value against the parsed tree and the bytes left, and stops at the
// first one that cannot belong to it.
#include <cstring>

#include "framework/Common.h"
#include "framework/files/File.h"
#include "session/Session.h"
#include "ui/GuiScript.h"
#include "ui/SimpleWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

void Put(vxFile* file, const void* data, int size) { file->Write(data, size); }

bool Get(vxFile* file, void* data, int size) { return file->Read(data, size) == size; }

void PutRect(vxFile* file, const vxRectangle& r) {
    const float v[4] = {r.x, r.y, r.w, r.h};
    Put(file, v, sizeof(v));
}

bool GetRect(vxFile* file, vxRectangle& r) {
    float v[4];
    if (!Get(file, v, sizeof(v))) {
        return false;
    }
    r.Set(v[0], v[1], v[2], v[3]);
    return true;
}

void PutVec2(vxFile* file, const vxVec2& v) {
    const float f[2] = {v.x, v.y};
    Put(file, f, sizeof(f));
}

bool GetVec2(vxFile* file, vxVec2& v) {
    float f[2];
    if (!Get(file, f, sizeof(f))) {
        return false;
    }
    v.Set(f[0], f[1]);
    return true;
}

// The interpolation as its 128 stored bytes, field by field.
const int INTERP_BYTES = 128;

void PackFloat(unsigned char*& at, float f) {
    memcpy(at, &f, 4);
    at += 4;
}

void PackVec4(unsigned char*& at, const vxVec4& v) {
    PackFloat(at, v.x);
    PackFloat(at, v.y);
    PackFloat(at, v.z);
    PackFloat(at, v.w);
}

float UnpackFloat(const unsigned char*& at) {
    float f;
    memcpy(&f, at, 4);
    at += 4;
    return f;
}

vxVec4 UnpackVec4(const unsigned char*& at) {
    float x = UnpackFloat(at);
    float y = UnpackFloat(at);
    float z = UnpackFloat(at);
    float w = UnpackFloat(at);
    return vxVec4(x, y, z, w);
}

void PutInterp(vxFile* file, const vxInterpolateAccelDecelLinear& in) {
    unsigned char bytes[INTERP_BYTES];
    unsigned char* at = bytes;
    PackFloat(at, in.startTime);
    PackFloat(at, in.accelTime);
    PackFloat(at, in.linearTime);
    PackFloat(at, in.decelTime);
    PackVec4(at, in.startValue);
    PackVec4(at, in.endValue);
    const vxExtrapolate& ex = in.extrapolate;
    uint32_t type = static_cast<uint32_t>(ex.extrapolationType);
    memcpy(at, &type, 4);
    at += 4;
    PackFloat(at, ex.startTime);
    PackFloat(at, ex.duration);
    PackVec4(at, ex.startValue);
    PackVec4(at, ex.baseSpeed);
    PackVec4(at, ex.speed);
    PackFloat(at, ex.currentTime);
    PackVec4(at, ex.currentValue);
    Put(file, bytes, INTERP_BYTES);
}

bool GetInterp(vxFile* file, vxInterpolateAccelDecelLinear& out) {
    unsigned char bytes[INTERP_BYTES];
    if (!Get(file, bytes, INTERP_BYTES)) {
        return false;
    }
    const unsigned char* at = bytes;
    out.startTime = UnpackFloat(at);
    out.accelTime = UnpackFloat(at);
    out.linearTime = UnpackFloat(at);
    out.decelTime = UnpackFloat(at);
    out.startValue = UnpackVec4(at);
    out.endValue = UnpackVec4(at);
    vxExtrapolate& ex = out.extrapolate;
    uint32_t type;
    memcpy(&type, at, 4);
    at += 4;
    ex.extrapolationType = static_cast<int>(type);
    ex.startTime = UnpackFloat(at);
    ex.duration = UnpackFloat(at);
    ex.startValue = UnpackVec4(at);
    ex.baseSpeed = UnpackVec4(at);
    ex.speed = UnpackVec4(at);
    ex.currentTime = UnpackFloat(at);
    ex.currentValue = UnpackVec4(at);
    return true;
}

// The smallest transition record is its code alone.
const int MIN_TRANSITION_BYTES = 4;

int BytesLeft(vxFile* file) {
    int total = file->Length();
    return total > 0 ? total - file->Tell() : 0;
}

int SaveGameVersion() { return session ? session->GetSaveGameVersion() : SAVEGAME_VERSION; }

}  // namespace

// ---- texts ----

void vxWindow::WriteSaveGameString(const char* str, vxFile* file) {
    int len = static_cast<int>(strlen(str));
    Put(file, &len, sizeof(len));
    if (len > 0) {
        Put(file, str, len);
    }
}

bool vxWindow::ReadSaveGameString(vxStr& str, vxFile* file) {
    int len = 0;
    if (!Get(file, &len, sizeof(len))) {
        return false;
    }
    if (len < 0) {
        common->Warning("vxWindow::ReadSaveGameString: invalid length");
        return false;
    }
    if (len == 0) {
        str = "";
        return true;
    }
    if (!SaveGameLengthFits(file, len)) {
        return false;
    }
    char* chars = new char[len + 1];
    bool ok = Get(file, chars, len);
    chars[len] = '\0';
    if (ok) {
        str = chars;
    }
    delete[] chars;
    return ok;
}

// ---- transitions ----

vxWindow* vxWindow::SaveGameDesktop() {
    vxWindow* desk = gui ? gui->GetDesktop() : nullptr;
    return desk ? desk : this;
}

vxWinVar* vxWindow::VariableForCode(int code) {
    switch (code) {
        case 260: return &rect;
        case 292: return &backColor;
        case 324: return &matColor;
        case 356: return &foreColor;
        case 388: return &hoverColor;
        case 420: return &borderColor;
        case 452: return &textScale;
        case 472: return &rotate;
        default: return nullptr;
    }
}

// The window or simple window a saved owner name resolves to, as reading will find it.
static bool FindSavedOwner(vxWindow* desk, const char* ownerName, vxWindowDrawEntry* out) {
    if (vxStr::CompareNoCase(desk->GetName(), ownerName) == 0) {
        out->win = desk;
        out->simp = nullptr;
        return true;
    }
    vxWindowDrawEntry* found = desk->SearchChildByName(ownerName);
    if (!found) {
        return false;
    }
    *out = *found;
    return true;
}

void vxWindow::WriteSaveGameTransition(const vxTransitionData& trans, vxFile* file) {
    vxWindow* desk = SaveGameDesktop();
    vxWindowDrawEntry owner;
    int code = trans.data ? desk->GetVariableCode(trans.data, &owner) : -1;
    const char* ownerName = owner.win ? owner.win->GetName() : owner.simp ? owner.simp->name.c_str() : "";
    vxWindowDrawEntry found;
    if (code == -1 || (!owner.win && !owner.simp) || !FindSavedOwner(desk, ownerName, &found)) {
        code = -1;
        Put(file, &code, sizeof(code));
        return;
    }
    Put(file, &code, sizeof(code));
    WriteSaveGameString(ownerName, file);
    PutInterp(file, trans.interp);
}

bool vxWindow::ReadSaveGameTransition(vxTransitionData& trans, vxFile* file) {
    int code = 0;
    if (!Get(file, &code, sizeof(code))) {
        return false;
    }
    if (code == -1) {
        return true;
    }
    vxStr ownerName;
    if (!ReadSaveGameString(ownerName, file) || !GetInterp(file, trans.interp)) {
        return false;
    }
    trans.offset = code;
    if (ownerName.Length() > 0) {
        // Owned by the transition until the fix-up finds the real target.
        vxWinStr* pendingName = new vxWinStr();
        pendingName->Set(ownerName.c_str());
        trans.data = pendingName;
    }
    return true;
}

void vxWindow::FixupTransitions() {
    vxWindow* desk = SaveGameDesktop();
    for (int i = 0; i < transitions.Num();) {
        vxTransitionData& trans = transitions[i];
        vxWinVar* target = nullptr;
        if (restoringTransitions && trans.data) {
            vxWindowDrawEntry owner;
            if (FindSavedOwner(desk, trans.data->c_str(), &owner)) {
                target =
                    owner.win ? owner.win->VariableForCode(trans.offset) : owner.simp->VariableForCode(trans.offset);
            }
            delete trans.data;
        } else if (!restoringTransitions) {
            target = trans.data;
        }
        trans.data = target;
        if (!target) {
            transitions.RemoveIndex(i);
            continue;
        }
        i++;
    }
    restoringTransitions = false;
    for (int i = 0; i < children.Num(); i++) {
        children[i]->FixupTransitions();
    }
}

void vxWindow::DiscardRestoredTransitions() {
    if (restoringTransitions) {
        for (int i = 0; i < transitions.Num(); i++) {
            delete transitions[i].data;
        }
        transitions.Clear();
        flags &= ~WIN_INTRANSITION;
        restoringTransitions = false;
    }
    for (int i = 0; i < children.Num(); i++) {
        children[i]->DiscardRestoredTransitions();
    }
}

// ---- the window record ----

void vxWindow::WriteToSaveGame(vxFile* file) {
    WriteSaveGameString(commandText.c_str(), file);
    Put(file, &screenX, 4);
    Put(file, &screenY, 4);
    Put(file, &childIndex, 4);
    Put(file, &flags, 4);
    Put(file, &lastRunTime, 4);
    PutRect(file, drawRect);
    PutRect(file, clientRect);
    PutVec2(file, origin);
    Put(file, &fontNum, 1);
    Put(file, &timelineStart, 4);
    const float reserved[2] = {0.0f, 0.0f};
    Put(file, reserved, sizeof(reserved));
    Put(file, &cursorKind, 1);
    Put(file, &forceAspectWidth, 4);
    Put(file, &forceAspectHeight, 4);
    Put(file, &matScalex, 4);
    Put(file, &matScaley, 4);
    Put(file, &borderSize, 4);
    Put(file, &textAlign, 1);
    Put(file, &textAlignx, 4);
    Put(file, &textAligny, 4);
    Put(file, &textShadow, 1);
    PutVec2(file, shear);
    WriteSaveGameString(name.c_str(), file);
    WriteSaveGameString(comment.c_str(), file);

    const vxWinVar* builtins[] = {&noTime,    &visible,    &rect,           &backColor, &matColor,
                                  &foreColor, &hoverColor, &borderColor,    &textScale, &noEvents,
                                  &rotate,    &text,       &backGroundName, &hideCursor};
    for (const vxWinVar* var : builtins) {
        var->WriteToSaveGame(file);
    }
    for (int i = 0; i < definedVariables.Num(); i++) {
        definedVariables[i]->WriteToSaveGame(file);
    }
    PutRect(file, textRect);

    const vxWindow* held[] = {focusChild, captureChild, hoverChild};
    for (const vxWindow* w : held) {
        int index = w ? w->childIndex : -1;
        Put(file, &index, 4);
    }
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (eventScripts[i]) {
            eventScripts[i]->WriteToSaveGame(file);
        }
    }
    for (int i = 0; i < timeEvents.Num(); i++) {
        const vxWindowTimeEvent* ev = timeEvents[i];
        unsigned char pending = ev->pending ? 1 : 0;
        Put(file, &pending, 1);
        Put(file, &ev->time, 4);
        if (ev->event) {
            ev->event->WriteToSaveGame(file);
        }
    }
    int numTransitions = transitions.Num();
    Put(file, &numTransitions, 4);
    for (int i = 0; i < numTransitions; i++) {
        WriteSaveGameTransition(transitions[i], file);
    }
    for (int i = 0; i < namedEvents.Num(); i++) {
        WriteSaveGameString(namedEvents[i]->name.c_str(), file);
        if (namedEvents[i]->event) {
            namedEvents[i]->event->WriteToSaveGame(file);
        }
    }
    registerList.WriteToSaveGame(file);
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].simp) {
            drawList[i].simp->WriteToSaveGame(file);
        } else {
            drawList[i].win->WriteToSaveGame(file);
        }
    }
}

bool vxWindow::SaveGameError(const char* what) {
    common->Warning("gui '%s': the save game of window '%s' does not fit the gui: %s", GetGuiSourceFile(), name.c_str(),
                    what);
    DiscardRestoredTransitions();
    return false;
}

bool vxWindow::ReadWindowFields(vxFile* file) {
    if (!ReadSaveGameString(commandText, file)) {
        return SaveGameError("command text");
    }
    int savedIndex = 0;
    uint32_t savedFlags = 0;
    if (!Get(file, &screenX, 4) || !Get(file, &screenY, 4) || !Get(file, &savedIndex, 4) ||
        !Get(file, &savedFlags, 4) || !Get(file, &lastRunTime, 4)) {
        return SaveGameError("position");
    }
    // Where a window stands in its parent is structure, not state.
    if (savedIndex != childIndex) {
        return SaveGameError("child index");
    }
    flags = (savedFlags & ~WIN_DESKTOP) | (flags & WIN_DESKTOP);
    float reserved[2];
    if (!GetRect(file, drawRect) || !GetRect(file, clientRect) || !GetVec2(file, origin) || !Get(file, &fontNum, 1) ||
        !Get(file, &timelineStart, 4) || !Get(file, reserved, sizeof(reserved)) || !Get(file, &cursorKind, 1) ||
        !Get(file, &forceAspectWidth, 4) || !Get(file, &forceAspectHeight, 4) || !Get(file, &matScalex, 4) ||
        !Get(file, &matScaley, 4) || !Get(file, &borderSize, 4) || !Get(file, &textAlign, 1) ||
        !Get(file, &textAlignx, 4) || !Get(file, &textAligny, 4) || !Get(file, &textShadow, 1) ||
        !GetVec2(file, shear)) {
        return SaveGameError("layout");
    }
    vxStr savedName;
    if (!ReadSaveGameString(savedName, file) || !ReadSaveGameString(comment, file)) {
        return SaveGameError("name");
    }
    if (vxStr::CompareNoCase(savedName.c_str(), name.c_str()) != 0) {
        return SaveGameError("saved under another name");
    }
    return true;
}

bool vxWindow::ReadWindowVariables(vxFile* file) {
    vxWinVar* builtins[] = {&noTime,      &visible,   &rect,     &backColor, &matColor, &foreColor,     &hoverColor,
                            &borderColor, &textScale, &noEvents, &rotate,    &text,     &backGroundName};
    for (vxWinVar* var : builtins) {
        if (!var->ReadFromSaveGame(file)) {
            return SaveGameError("built-in variable");
        }
    }
    if (SaveGameVersion() > 16) {
        if (!hideCursor.ReadFromSaveGame(file)) {
            return SaveGameError("hideCursor");
        }
    } else {
        hideCursor = false;
    }
    for (int i = 0; i < definedVariables.Num(); i++) {
        if (!definedVariables[i]->ReadFromSaveGame(file)) {
            return SaveGameError("defined variable");
        }
    }
    if (!GetRect(file, textRect)) {
        return SaveGameError("text rectangle");
    }
    vxWindow** held[] = {&focusChild, &captureChild, &hoverChild};
    for (vxWindow** slot : held) {
        int index = 0;
        if (!Get(file, &index, 4)) {
            return SaveGameError("focus");
        }
        for (int i = 0; i < children.Num(); i++) {
            if (children[i]->childIndex == index) {
                *slot = children[i];
                break;
            }
        }
    }
    return true;
}

bool vxWindow::ReadWindowScripts(vxFile* file) {
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (eventScripts[i] && !eventScripts[i]->ReadFromSaveGame(file)) {
            return SaveGameError("event script");
        }
    }
    for (int i = 0; i < timeEvents.Num(); i++) {
        vxWindowTimeEvent* ev = timeEvents[i];
        unsigned char pending = 0;
        if (!Get(file, &pending, 1) || !Get(file, &ev->time, 4)) {
            return SaveGameError("timeline event");
        }
        ev->pending = pending != 0;
        if (ev->event && !ev->event->ReadFromSaveGame(file)) {
            return SaveGameError("timeline script");
        }
    }
    int count = 0;
    if (!Get(file, &count, 4) || count < 0 || count > BytesLeft(file) / MIN_TRANSITION_BYTES) {
        return SaveGameError("transition count");
    }
    restoringTransitions = true;
    for (int i = 0; i < count; i++) {
        vxTransitionData trans;
        if (!ReadSaveGameTransition(trans, file)) {
            delete trans.data;
            return SaveGameError("transition");
        }
        if (trans.data) {
            transitions.Append(trans);
        }
    }
    for (int i = 0; i < namedEvents.Num(); i++) {
        if (!ReadSaveGameString(namedEvents[i]->name, file)) {
            return SaveGameError("named event");
        }
        if (namedEvents[i]->event && !namedEvents[i]->event->ReadFromSaveGame(file)) {
            return SaveGameError("named event script");
        }
    }
    return true;
}

bool vxWindow::ReadFromSaveGame(vxFile* file) {
    // Running transitions drive this tree's variables; the saved ones replace them.
    if (restoringTransitions) {
        for (int i = 0; i < transitions.Num(); i++) {
            delete transitions[i].data;
        }
        restoringTransitions = false;
    }
    transitions.Clear();
    if (!ReadWindowFields(file) || !ReadWindowVariables(file) || !ReadWindowScripts(file)) {
        return false;
    }
    if (!registerList.ReadFromSaveGame(file, GetGuiSourceFile())) {
        return SaveGameError("registers");
    }
    for (int i = 0; i < drawList.Num(); i++) {
        bool ok = drawList[i].simp ? drawList[i].simp->ReadFromSaveGame(file) : drawList[i].win->ReadFromSaveGame(file);
        if (!ok) {
            return SaveGameError("child");
        }
    }
    if (flags & WIN_DESKTOP) {
        FixupTransitions();
    }
    return true;
}
