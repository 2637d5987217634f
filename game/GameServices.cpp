// The game services as the engine provides them until the game object takes them over.
#include "game/GameServices.h"

#include "core/lib/LibServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/decls/DeclManager.h"
#include "game/Entity.h"

vxGameLocal::vxGameLocal()
    : time(0), framenum(0), isClient(false), gameState(GAMESTATE_UNINITIALIZED), program(nullptr) {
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

static vxGameLocal gameLocalServices;
vxGameLocal* gameLocal = &gameLocalServices;
