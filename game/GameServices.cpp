// The game services as the engine provides them until the game object takes them over.
#include "game/GameServices.h"

#include "core/lib/LibServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "game/Entity.h"

vxGameLocal::vxGameLocal()
    : time(0),
      framenum(0),
      isClient(false),
      gameState(GAMESTATE_UNINITIALIZED),
      program(nullptr),
      realClientTime(0),
      isMultiplayer(false) {
    memset(globalShaderParms, 0, sizeof(globalShaderParms));
    memset(entities, 0, sizeof(entities));
    memset(spawnIds, 0, sizeof(spawnIds));
}

int vxGameLocal::EntityHandle(const vxEntity* ent) const {
    if (!ent) {
        return 0;
    }
    int number = ent->entityNumber & (MAX_GENTITIES - 1);
    return (spawnIds[number] << GENTITYNUM_BITS) | number;
}

void vxGameLocal::Print(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    vxLib::Printf("%s", text);
}

void vxGameLocal::DeveloperPrint(const char* fmt, ...) {
    if (!vxLib::cvarSystem || !vxLib::cvarSystem->GetCVarBool("developer")) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    Print("%s", text);
}

void vxGameLocal::PrintWarning(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    vxLib::Warning("%s", text);
}

void vxGameLocal::RaiseError(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    vxLib::Error("%s", text);
}

const vxMaterial* vxGameLocal::FindMaterial(const char* name) {
    return declManager ? declManager->FindMaterial(name, true) : nullptr;
}

const char* vxGameLocal::MaterialName(const vxMaterial*) { return ""; }

vxEntity* vxGameLocal::FindEntityByName(const char* name) const {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (entities[i] && vxStr::Compare(entities[i]->Name(), name) == 0) {
            return entities[i];
        }
    }
    return nullptr;
}

bool vxGameLocal::SpawnEntityFromDict(const vxDict&, vxEntity** ent, bool) {
    if (ent) {
        *ent = nullptr;
    }
    return false;
}

vxEntity* vxGameLocal::LocalPlayer() const { return nullptr; }
void vxGameLocal::SetCamera(vxEntity*) {}
void vxGameLocal::ApplyRadiusDamage(const vxVec3&, vxEntity*, vxEntity*, vxEntity*, vxEntity*, const char*, float) {}
void vxGameLocal::StopMusic() {}

void vxGameLocal::ClipTranslation(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3& axis,
                                  int contentMask, const vxEntity* passEntity) {
    clip.Translation(results, start, end, nullptr, axis, contentMask, passEntity);
}

void vxGameLocal::ClipTraceBounds(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxVec3& mins,
                                  const vxVec3& maxs, int contentMask, const vxEntity* passEntity) {
    clip.TraceBounds(results, start, end, vxBounds(mins, maxs), contentMask, passEntity);
}

void vxGameLocal::PlayLocalShader(const char*, int) {}
void vxGameLocal::CacheSoundShader(const char*) {}
int vxGameLocal::PlayerInfluenceLevel() const { return 0; }
bool vxGameLocal::PlayerViewAngles(vxAngles&) const { return false; }
void vxGameLocal::PlayerFade(const vxVec4&, int) {}
void vxGameLocal::DebugLine(const vxVec4&, const vxVec3&, const vxVec3&, int, bool) {}
void vxGameLocal::DebugArrow(const vxVec4&, const vxVec3&, const vxVec3&, int, int) {}
void vxGameLocal::DebugCircle(const vxVec4&, const vxVec3&, const vxVec3&, float, int, int, bool) {}
void vxGameLocal::DebugBounds(const vxVec4&, const vxVec3&, const vxVec3&, const vxVec3&, int) {}
void vxGameLocal::DrawText(const char*, const vxVec3&, float, const vxVec4&, const vxMat3&, int, int, bool) {}

void vxGameLocal::ExecuteCommandText(const char* text) {
    if (cmdSystem) {
        cmdSystem->BufferCommandText(EXEC_NOW, text);
    }
}

void vxGameLocal::SetCVarString(const char* name, const char* value) {
    if (cvarSystem) {
        cvarSystem->SetCVarString(name, value, 0);
    }
}

const char* vxGameLocal::GetCVarString(const char* name) const {
    return cvarSystem ? cvarSystem->GetCVarString(name) : "";
}

vxRenderWorld* gameRenderWorld = nullptr;

static vxGameLocal gameLocalServices;
vxGameLocal* gameLocal = &gameLocalServices;
