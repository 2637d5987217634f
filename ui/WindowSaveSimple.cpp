// The save record of a simple window: layout, the variables and the background material's
// name, little-endian on every host.
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "renderer/Material.h"
#include "ui/SimpleWindow.h"
#include "ui/Window.h"

namespace {

// Saves and restores a simple window as an untagged record: flags and layout first, then the
// variables, then the name of the background material. Both directions must keep the same order
// and sizes, as nothing in the record identifies a field. VariableForCode serves the transitions
// of full windows, which save a target as an owner name and a code and look it up here after
// loading.
void PutRect(vxFile* file, const vxRectangle& r) { file->WriteVec4(vxVec4(r.x, r.y, r.w, r.h)); }

bool GetRect(vxFile* file, vxRectangle& r) {
    vxVec4 v;
    if (file->ReadVec4(v) != 16) {
        return false;
    }
    r.Set(v.x, v.y, v.z, v.w);
    return true;
}

bool GetInt(vxFile* file, int& value) { return file->ReadInt(value) == 4; }

bool GetFloat(vxFile* file, float& value) { return file->ReadFloat(value) == 4; }

}  // namespace

// These codes differ from those of a full window: rect is 200 here and 260 there. They are stored
// in save games and must keep their numbers; an unknown one gives null, which drops the
// transition.
vxWinVar* vxSimpleWindow::VariableForCode(int code) {
    switch (code) {
        case 200: return &rect;
        case 232: return &backColor;
        case 264: return &matColor;
        case 296: return &foreColor;
        case 328: return &borderColor;
        case 360: return &textScale;
        case 380: return &rotate;
        default: return nullptr;
    }
}

void vxSimpleWindow::WriteToSaveGame(vxFile* file) {
    file->WriteUnsignedInt(flags);
    PutRect(file, drawRect);
    PutRect(file, clientRect);
    PutRect(file, textRect);
    file->WriteVec2(vxVec2(origin.x, origin.y));
    // The font number, alignment and shadow take four bytes each here, while a full window stores
    // them in one, so the two records cannot share a reader.
    file->WriteInt(fontNum);
    file->WriteFloat(matScalex);
    file->WriteFloat(matScaley);
    file->WriteFloat(borderSize);
    file->WriteInt(textAlign);
    file->WriteFloat(textAlignx);
    file->WriteFloat(textAligny);
    file->WriteInt(textShadow);
    const vxWinVar* vars[] = {&text,        &visible,   &rect,   &backColor, &matColor,      &foreColor,
                              &borderColor, &textScale, &rotate, &shear,     &backGroundName};
    for (const vxWinVar* var : vars) {
        var->WriteToSaveGame(file);
    }
    // The name is taken from the material in use, not from backGroundName, which is saved
    // separately above; an empty name records that there is none.
    vxWindow::WriteSaveGameString(background ? background->GetName() : "", file);
}

// Stops at the first short read and returns false. Fields read up to that point have already been
// replaced, while the flags and origin wait until the whole layout has arrived.
bool vxSimpleWindow::ReadFromSaveGame(vxFile* file) {
    unsigned int savedFlags = 0;
    vxVec2 originXY;
    if (file->ReadUnsignedInt(savedFlags) != 4 || !GetRect(file, drawRect) || !GetRect(file, clientRect) ||
        !GetRect(file, textRect) || file->ReadVec2(originXY) != 8 || !GetInt(file, fontNum) ||
        !GetFloat(file, matScalex) || !GetFloat(file, matScaley) || !GetFloat(file, borderSize) ||
        !GetInt(file, textAlign) || !GetFloat(file, textAlignx) || !GetFloat(file, textAligny) ||
        !GetInt(file, textShadow)) {
        return false;
    }
    flags = savedFlags;
    origin.Set(originXY.x, originXY.y);
    vxWinVar* vars[] = {&text,        &visible,   &rect,   &backColor, &matColor,      &foreColor,
                        &borderColor, &textScale, &rotate, &shear,     &backGroundName};
    for (vxWinVar* var : vars) {
        if (!var->ReadFromSaveGame(file)) {
            return false;
        }
    }
    vxStr materialName;
    if (!vxWindow::ReadSaveGameString(materialName, file)) {
        return false;
    }
    // Cleared first, so an empty name leaves the window without a background instead of keeping
    // the parsed one.
    background = nullptr;
    if (materialName.Length() > 0 && declManager) {
        background = declManager->FindMaterial(materialName.c_str(), true);
        if (background) {
            // The record holds only the material's name, so its sort value has to be set here.
            background->SetSort(-2.0f);
        }
    }
    return true;
}
