// The save record of a simple window: layout, the variables and the background material's
// name, raw in the host's byte order.
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "renderer/Material.h"
#include "ui/SimpleWindow.h"
#include "ui/Window.h"

namespace {

void PutRect(vxFile* file, const vxRectangle& r) {
    const float v[4] = {r.x, r.y, r.w, r.h};
    file->Write(v, sizeof(v));
}

bool GetRect(vxFile* file, vxRectangle& r) {
    float v[4];
    if (file->Read(v, sizeof(v)) != sizeof(v)) {
        return false;
    }
    r.Set(v[0], v[1], v[2], v[3]);
    return true;
}

bool Get(vxFile* file, void* data, int size) { return file->Read(data, size) == size; }

}  // namespace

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
    file->Write(&flags, 4);
    PutRect(file, drawRect);
    PutRect(file, clientRect);
    PutRect(file, textRect);
    const float originXY[2] = {origin.x, origin.y};
    file->Write(originXY, sizeof(originXY));
    file->Write(&fontNum, 4);
    file->Write(&matScalex, 4);
    file->Write(&matScaley, 4);
    file->Write(&borderSize, 4);
    file->Write(&textAlign, 4);
    file->Write(&textAlignx, 4);
    file->Write(&textAligny, 4);
    file->Write(&textShadow, 4);
    const vxWinVar* vars[] = {&text,        &visible,   &rect,   &backColor, &matColor,      &foreColor,
                              &borderColor, &textScale, &rotate, &shear,     &backGroundName};
    for (const vxWinVar* var : vars) {
        var->WriteToSaveGame(file);
    }
    vxWindow::WriteSaveGameString(background ? background->GetName() : "", file);
}

bool vxSimpleWindow::ReadFromSaveGame(vxFile* file) {
    float originXY[2];
    if (!Get(file, &flags, 4) || !GetRect(file, drawRect) || !GetRect(file, clientRect) || !GetRect(file, textRect) ||
        !Get(file, originXY, sizeof(originXY)) || !Get(file, &fontNum, 4) || !Get(file, &matScalex, 4) ||
        !Get(file, &matScaley, 4) || !Get(file, &borderSize, 4) || !Get(file, &textAlign, 4) ||
        !Get(file, &textAlignx, 4) || !Get(file, &textAligny, 4) || !Get(file, &textShadow, 4)) {
        return false;
    }
    origin.Set(originXY[0], originXY[1]);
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
    background = nullptr;
    if (materialName.Length() > 0 && declManager) {
        background = declManager->FindMaterial(materialName.c_str(), true);
        if (background) {
            background->SetSort(-2.0f);
        }
    }
    return true;
}
