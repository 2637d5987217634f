#include "tests/game/GameTestSupport.h"

#include <cstdarg>
#include <cstdio>

#include "game/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"

static std::string FormatV(const char* fmt, va_list args) {
    char text[2048];
    vsnprintf(text, sizeof(text), fmt, args);
    return text;
}

void vxGameLocalDouble::Print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    printed += FormatV(fmt, args);
    va_end(args);
}

void vxGameLocalDouble::PrintWarning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    warnings.push_back(FormatV(fmt, args));
    va_end(args);
}

void vxGameLocalDouble::RaiseError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    errors.push_back(text);
    throw vxTestError(text, false);
}

const vxMaterial* vxGameLocalDouble::Material(const std::string& name) {
    for (const std::string& known : materialNames) {
        if (known == name) {
            return reinterpret_cast<const vxMaterial*>(&known);
        }
    }
    materialNames.push_back(name);
    return reinterpret_cast<const vxMaterial*>(&materialNames.back());
}

const vxMaterial* vxGameLocalDouble::FindMaterial(const char* name) { return Material(name); }

const char* vxGameLocalDouble::MaterialName(const vxMaterial* material) {
    return reinterpret_cast<const std::string*>(material)->c_str();
}

vxEntity* vxGameLocalDouble::Spawn(int number, int spawnCount, const char* name) {
    vxEntity* ent = new vxEntity;
    ent->entityNumber = number;
    ent->SetName(name);
    entities[number] = ent;
    spawnIds[number] = spawnCount;
    return ent;
}

void vxGameLocalDouble::RemoveEntity(int number) {
    delete entities[number];
    entities[number] = nullptr;
}

GameSystemTest::GameSystemTest() : installed(gameLocal, &game) {
    vxEvent::Init();
    vxClass::InitClasses();
    game.printed.clear();
}

GameSystemTest::~GameSystemTest() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    vxEvent::Shutdown();
    vxClass::ShutdownClasses();
}
