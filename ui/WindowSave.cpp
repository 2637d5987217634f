// Window save games: the record of a full window and of its transitions, little-endian on
// every host, and read back over a tree freshly parsed from the same definition file.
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

// Writes a window and the windows drawn inside it as one untagged stream, and reads it back into a
// tree that already has the same shape. WriteToSaveGame and the ReadFromSaveGame steps take the
// fields in the same order, so a change on one side needs its twin on the other. A transition
// points at a variable, which is saved as the owner's name and a code. Reading keeps that name as
// a placeholder, and FixupTransitions swaps it for the variable after the desktop has read the
// whole tree. A failed window read ends in SaveGameError, which drops the placeholders.
void Put(vxFile* file, const void* data, int size) { file->Write(data, size); }

// A read cut short by the end of the file counts as a failure, the same as one that returns
// nothing.
bool Get(vxFile* file, void* data, int size) { return file->Read(data, size) == size; }

bool GetInt(vxFile* file, int& value) { return file->ReadInt(value) == 4; }

bool GetFloat(vxFile* file, float& value) { return file->ReadFloat(value) == 4; }

void PutRect(vxFile* file, const vxRectangle& r) { file->WriteVec4(vxVec4(r.x, r.y, r.w, r.h)); }

// The rectangle changes only when all 16 bytes arrive; w and h travel in the z and w components.
bool GetRect(vxFile* file, vxRectangle& r) {
    vxVec4 v;
    if (file->ReadVec4(v) != 16) {
        return false;
    }
    r.Set(v.x, v.y, v.z, v.w);
    return true;
}

void PutVec2(vxFile* file, const vxVec2& v) { file->WriteVec2(v); }

bool GetVec2(vxFile* file, vxVec2& v) { return file->ReadVec2(v) == 8; }

// The interpolation as its 128 stored bytes, field by field.
const int INTERP_BYTES = 128;

void PackUInt(unsigned char*& at, uint32_t value) {
    WriteLittleUInt32(at, value);
    at += 4;
}

// Copies the bit pattern rather than converting the number, so the value comes back exactly;
// memcpy does this without breaking the aliasing rules.
void PackFloat(unsigned char*& at, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    PackUInt(at, bits);
}

void PackVec4(unsigned char*& at, const vxVec4& v) {
    PackFloat(at, v.x);
    PackFloat(at, v.y);
    PackFloat(at, v.z);
    PackFloat(at, v.w);
}

uint32_t UnpackUInt(const unsigned char*& at) {
    const uint32_t value = ReadLittleUInt32(at);
    at += 4;
    return value;
}

float UnpackFloat(const unsigned char*& at) {
    const uint32_t bits = UnpackUInt(at);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

vxVec4 UnpackVec4(const unsigned char*& at) {
    // Four separate statements fix the order of the reads. As constructor arguments the calls
    // could run in any order, and the components could come out swapped.
    float x = UnpackFloat(at);
    float y = UnpackFloat(at);
    float z = UnpackFloat(at);
    float w = UnpackFloat(at);
    return vxVec4(x, y, z, w);
}

// The fields must add up to INTERP_BYTES: four floats and two vectors make 48, the type and two
// floats bring it to 60, three vectors to 108, and the current time and value to 128. A new field
// needs a larger constant, or the packing runs past the array.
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
    PackUInt(at, static_cast<uint32_t>(ex.extrapolationType));
    PackFloat(at, ex.startTime);
    PackFloat(at, ex.duration);
    PackVec4(at, ex.startValue);
    PackVec4(at, ex.baseSpeed);
    PackVec4(at, ex.speed);
    PackFloat(at, ex.currentTime);
    PackVec4(at, ex.currentValue);
    Put(file, bytes, INTERP_BYTES);
}

// The whole block is read before the first field is stored, so a short file leaves the
// interpolation as it was.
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
    ex.extrapolationType = static_cast<int>(UnpackUInt(at));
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

// Returns 0 when the file reports no length, and the transition count check then accepts only a
// count of zero.
int BytesLeft(vxFile* file) {
    int total = file->Length();
    return total > 0 ? total - file->Tell() : 0;
}

// With no session to ask, the file is taken to be in the current format.
int SaveGameVersion() { return session ? session->GetSaveGameVersion() : SAVEGAME_VERSION; }

}  // namespace

// ---- texts ----

void vxWindow::WriteSaveGameString(const char* str, vxFile* file) {
    // The length goes first and leaves out the terminator, so "menu" takes 4 + 4 bytes and an
    // empty string just the 4 bytes of a zero length.
    int len = static_cast<int>(strlen(str));
    file->WriteInt(len);
    if (len > 0) {
        Put(file, str, len);
    }
}

// The string is replaced only after all its bytes have been read; on failure it keeps its old
// text. The length is tested against the file before the buffer is allocated, so a damaged length
// cannot ask for a huge block.
bool vxWindow::ReadSaveGameString(vxStr& str, vxFile* file) {
    int len = 0;
    if (!GetInt(file, len)) {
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
    // Names are looked up from the same root when writing and when reading; a window without a gui
    // or desktop acts as its own root.
    vxWindow* desk = gui ? gui->GetDesktop() : nullptr;
    return desk ? desk : this;
}

// The codes are stored in save games, so renumbering one would send the transitions of existing
// saves to another variable. An unknown code gives null, and FixupTransitions then drops the
// transition. Simple windows have their own set of codes.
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
    // The root is compared first, ignoring case, and the search below it runs only if that fails.
    // The writer calls this too, to learn whether a name can be found again before it commits to a
    // full record.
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

// A full record is the code, the owner's name and the interpolation. The code alone does not
// identify the variable, since it only has meaning for the window or simple window that owns it.
void vxWindow::WriteSaveGameTransition(const vxTransitionData& trans, vxFile* file) {
    vxWindow* desk = SaveGameDesktop();
    vxWindowDrawEntry owner;
    int code = trans.data ? desk->GetVariableCode(trans.data, &owner) : -1;
    const char* ownerName = owner.win ? owner.win->GetName() : owner.simp ? owner.simp->name.c_str() : "";
    vxWindowDrawEntry found;
    if (code == -1 || (!owner.win && !owner.simp) || !FindSavedOwner(desk, ownerName, &found)) {
        // A transition that could not be found again still takes up a record, a lone -1, because
        // the count written ahead of the list includes it.
        file->WriteInt(-1);
        return;
    }
    file->WriteInt(code);
    WriteSaveGameString(ownerName, file);
    PutInterp(file, trans.interp);
}

// Returning true does not mean there is a transition to keep: a -1 record, or one with an empty
// owner name, leaves data as it was passed in. The caller tests data before adding the entry to
// the list.
bool vxWindow::ReadSaveGameTransition(vxTransitionData& trans, vxFile* file) {
    int code = 0;
    if (!GetInt(file, code)) {
        return false;
    }
    if (code == -1) {
        return true;
    }
    vxStr ownerName;
    if (!ReadSaveGameString(ownerName, file) || !GetInterp(file, trans.interp)) {
        return false;
    }
    // The offset carries the variable code until the fix-up, which hands it to VariableForCode on
    // the owner.
    trans.offset = code;
    if (ownerName.Length() > 0) {
        // Owned by the transition until the fix-up finds the real target.
        vxWinStr* pendingName = new vxWinStr();
        pendingName->Set(ownerName.c_str());
        trans.data = pendingName;
    }
    return true;
}

// Uses restoringTransitions to tell what data holds: an owned placeholder name while it is set, a
// pointer to a live variable otherwise. A second call therefore keeps the resolved targets instead
// of reading them as names. Entries that end up without a target are removed.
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
            // The placeholder is freed only after the lookup, which reads the owner name out of
            // it.
            delete trans.data;
        } else if (!restoringTransitions) {
            target = trans.data;
        }
        trans.data = target;
        if (!target) {
            // Removing an entry moves the next one into this index, so i stays where it is.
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

// Frees data only under restoringTransitions, because otherwise it points at variables that belong
// to windows. The walk goes on through the children either way, since each window has its own flag
// and some may have been read before the failure.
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
    file->WriteFloat(screenX);
    file->WriteFloat(screenY);
    file->WriteInt(childIndex);
    file->WriteUnsignedInt(flags);
    file->WriteInt(lastRunTime);
    PutRect(file, drawRect);
    PutRect(file, clientRect);
    PutVec2(file, origin);
    file->WriteUnsignedChar(fontNum);
    file->WriteInt(timelineStart);
    file->WriteVec2(vxVec2(0.0f, 0.0f));  // reserved
    file->WriteUnsignedChar(cursorKind);
    file->WriteFloat(forceAspectWidth);
    file->WriteFloat(forceAspectHeight);
    file->WriteFloat(matScalex);
    file->WriteFloat(matScaley);
    file->WriteFloat(borderSize);
    file->WriteChar(static_cast<char>(textAlign));
    file->WriteFloat(textAlignx);
    file->WriteFloat(textAligny);
    file->WriteChar(static_cast<char>(textShadow));
    PutVec2(file, shear);
    WriteSaveGameString(name.c_str(), file);
    WriteSaveGameString(comment.c_str(), file);

    // hideCursor stays last in this list because saves of version 16 and below end before it, and
    // the reader treats it separately.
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

    // Pointers mean nothing in a later run, so a held child is saved by its childIndex, with -1
    // for none.
    const vxWindow* held[] = {focusChild, captureChild, hoverChild};
    for (const vxWindow* w : held) {
        file->WriteInt(w ? w->childIndex : -1);
    }
    // Nothing in the stream marks an absent script. The reader skips the same slots because its
    // own tree has no script there, which holds only while both trees come from the same
    // definition.
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (eventScripts[i]) {
            eventScripts[i]->WriteToSaveGame(file);
        }
    }
    for (int i = 0; i < timeEvents.Num(); i++) {
        const vxWindowTimeEvent* ev = timeEvents[i];
        unsigned char pending = ev->pending ? 1 : 0;
        Put(file, &pending, 1);
        file->WriteInt(ev->time);
        if (ev->event) {
            ev->event->WriteToSaveGame(file);
        }
    }
    int numTransitions = transitions.Num();
    file->WriteInt(numTransitions);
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
    // Each entry writes its complete record here, so nested windows follow depth first in draw
    // order, and the reader must walk drawList in that same order.
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].simp) {
            drawList[i].simp->WriteToSaveGame(file);
        } else {
            drawList[i].win->WriteToSaveGame(file);
        }
    }
}

// Returns false so that callers can report and leave in one statement. A failure in a nested
// window is reported again as "child" by each window around it, so the warnings trace the path up
// to the outermost one, whose discard also covers siblings already read.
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
    unsigned int savedFlags = 0;
    if (!GetFloat(file, screenX) || !GetFloat(file, screenY) || !GetInt(file, savedIndex) ||
        file->ReadUnsignedInt(savedFlags) != 4 || !GetInt(file, lastRunTime)) {
        return SaveGameError("position");
    }
    // Where a window stands in its parent is structure, not state.
    if (savedIndex != childIndex) {
        return SaveGameError("child index");
    }
    // Being the desktop is a property of the parsed tree, so that bit keeps its present value
    // while the others come from the file. ReadFromSaveGame later relies on it to decide who runs
    // the fix-up.
    flags = (savedFlags & ~WIN_DESKTOP) | (flags & WIN_DESKTOP);
    // Read only to step over the 8 reserved bytes the writer puts after the timeline start.
    vxVec2 reserved;
    if (!GetRect(file, drawRect) || !GetRect(file, clientRect) || !GetVec2(file, origin) || !Get(file, &fontNum, 1) ||
        !GetInt(file, timelineStart) || !GetVec2(file, reserved) || !Get(file, &cursorKind, 1) ||
        !GetFloat(file, forceAspectWidth) || !GetFloat(file, forceAspectHeight) || !GetFloat(file, matScalex) ||
        !GetFloat(file, matScaley) || !GetFloat(file, borderSize) || !Get(file, &textAlign, 1) ||
        !GetFloat(file, textAlignx) || !GetFloat(file, textAligny) || !Get(file, &textShadow, 1) ||
        !GetVec2(file, shear)) {
        return SaveGameError("layout");
    }
    // The name goes into a local and is only compared, ignoring case, so the parsed name stays in
    // place for the owner lookups; the comment text is replaced.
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
    // A save of version 16 has no bytes for hideCursor, so reading it there would swallow the
    // start of the next variable. The default is set instead.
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
        if (!GetInt(file, index)) {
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

// Order matters: event scripts, timeline events, transitions, named events. Whether a script is
// read depends on the parsed tree, not on the file.
bool vxWindow::ReadWindowScripts(vxFile* file) {
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (eventScripts[i] && !eventScripts[i]->ReadFromSaveGame(file)) {
            return SaveGameError("event script");
        }
    }
    for (int i = 0; i < timeEvents.Num(); i++) {
        vxWindowTimeEvent* ev = timeEvents[i];
        unsigned char pending = 0;
        if (!Get(file, &pending, 1) || !GetInt(file, ev->time)) {
            return SaveGameError("timeline event");
        }
        ev->pending = pending != 0;
        if (ev->event && !ev->event->ReadFromSaveGame(file)) {
            return SaveGameError("timeline script");
        }
    }
    int count = 0;
    // The count is limited by what the file can still hold: with 40 bytes left, at most 40 / 4 =
    // 10 records fit, and a count of 11 is refused before the loop starts.
    if (!GetInt(file, count) || count < 0 || count > BytesLeft(file) / MIN_TRANSITION_BYTES) {
        return SaveGameError("transition count");
    }
    // Set before the first entry is added, so that a failure further on frees the placeholder
    // names already in the list.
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

// Returns true only if the window and its whole subtree were read. Old transitions are cleared
// first; their data is deleted only when it is a placeholder from an earlier restore, since at
// other times it belongs to a window.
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
        // A simple window reports nothing itself, so the warning below is the only one for it.
        bool ok = drawList[i].simp ? drawList[i].simp->ReadFromSaveGame(file) : drawList[i].win->ReadFromSaveGame(file);
        if (!ok) {
            return SaveGameError("child");
        }
    }
    // Only the desktop resolves owner names, in one pass over the tree after the last child has
    // been read. Other windows return with their placeholders still pending.
    if (flags & WIN_DESKTOP) {
        FixupTransitions();
    }
    return true;
}
