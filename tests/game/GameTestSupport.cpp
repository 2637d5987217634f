/*
 * Stands in for the running game during tests, turning what the game prints, raises and asks of
 * its worlds into text and values a test can compare. Calls such as traces, fades and debug
 * drawing append one line to worldCalls and go no further, with traces answered from nextTrace as
 * the test left it. Errors are recorded and then thrown, so control leaves the code under test at
 * once. The fixture needs the double installed before events and classes start, and it deletes the
 * entities before those systems stop.
 */
#include "tests/game/GameTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/math/Angles.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "tests/game/player/BarePlayer.h"

static std::string FormatV(const char* fmt, va_list args) {
    // Longer messages are cut to 2047 characters plus the terminator, so an expected text beyond
    // that length would not match.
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
    const std::string text = FormatV(fmt, args);
    va_end(args);
    if (forwardWarnings) {
        // The text is already formatted, so it goes on through "%s"; a percent sign in it would
        // otherwise be read as a new format.
        vxGameLocal::PrintWarning("%s", text.c_str());
        return;
    }
    warnings.push_back(text);
}

void vxGameLocalDouble::RaiseError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Formatted before the map is cleared, because the arguments may point into memory that
    // clearing frees.
    std::string text = FormatV(fmt, args);
    va_end(args);
    errors.push_back(text);
    if (errorsEndTheMap) {
        MapClear(true);
    }
    // Leaving by exception keeps the noreturn promise. With errorsEndTheMap set, whoever catches
    // this finds the map already cleared.
    throw vxTestError(text, false);
}

// The handle is the address of the stored name, cast to a material. It can be compared or given to
// MaterialName, but never used as a real material. The names sit in a deque because push_back
// there leaves existing elements in place, so handles given out earlier stay valid.
const vxMaterial* vxGameLocalDouble::Material(const std::string& name) {
    for (const std::string& known : materialNames) {
        if (known == name) {
            return reinterpret_cast<const vxMaterial*>(&known);
        }
    }
    materialNames.push_back(name);
    return reinterpret_cast<const vxMaterial*>(&materialNames.back());
}

const vxMaterial* vxGameLocalDouble::FindMaterial(const char* name) {
    auto real = realMaterials.find(name);
    return real != realMaterials.end() ? real->second : Material(name);
}

// Real materials must be ruled out first, since any other pointer is read as a stored name. Only
// pointers from realMaterials or Material may come in here.
const char* vxGameLocalDouble::MaterialName(const vxMaterial* material) {
    for (const auto& real : realMaterials) {
        if (real.second == material) {
            return real.first.c_str();
        }
    }
    return reinterpret_cast<const std::string*>(material)->c_str();
}

// The slot has to be empty: an entity already there is overwritten without being deleted. The
// spawn count is written straight into spawnIds, which lets a test choose it.
vxEntity* vxGameLocalDouble::Spawn(int number, int spawnCount, const char* name) {
    vxEntity* ent = new vxEntity;
    ent->entityNumber = number;
    entities[number] = ent;
    spawnIds[number] = spawnCount;
    ent->SetName(name);
    return ent;
}

void vxGameLocalDouble::RemoveEntity(int number) {
    // The slot still holds the entity while its destructor runs and is emptied afterwards. An
    // empty slot is fine, as deleting null does nothing.
    delete entities[number];
    entities[number] = nullptr;
}

GameSystemTest::GameSystemTest() : ownGame(new vxGameLocalDouble), game(*ownGame), installed(gameLocal, &game) {
    vxEvent::Init();
    vxClass::InitClasses();
    // Drops whatever starting the systems printed, so a test sees its own output alone.
    game.printed.clear();
}

// Entities go while the event and class systems are still up. The members are destroyed after this
// body, so gameLocal points at the double throughout.
GameSystemTest::~GameSystemTest() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    vxEvent::Shutdown();
    vxClass::ShutdownClasses();
}

vxScopedEntityClass::vxScopedEntityClass(const char* classname, const vxEventCallback* eventCallbacks,
                                         vxClass* (*create)(), const char* superclass) {
    // The class tree is taken down before the record is made and built again afterwards. The
    // record borrows spawn, save and restore from vxEntity, so a test class supplies just its
    // events and its create function.
    vxClass::ShutdownClasses();
    record.reset(new vxClassRecord(
        classname, superclass, eventCallbacks, create, static_cast<classSpawnFunc_t>(&vxEntity::Spawn),
        static_cast<classSaveFunc_t>(&vxEntity::Save), static_cast<classRestoreFunc_t>(&vxEntity::Restore)));
    vxClass::InitClasses();
}

// The record is freed between shutdown and restart, so the rebuilt tree is made without it.
vxScopedEntityClass::~vxScopedEntityClass() {
    vxClass::ShutdownClasses();
    record.reset();
    vxClass::InitClasses();
}

// Three routes are tried in order: a bare player, the real spawn, then recording alone.
// barePlayers therefore wins over spawnForReal for player definitions, while an unknown classname
// gives no definition and falls through to the later routes.
bool vxGameLocalDouble::SpawnEntityFromDict(const vxDict& args, vxEntity** ent, bool setDefaults) {
    const vxDict* def = FindEntityDefDict(args.GetString("classname"), false);
    if (barePlayers && def && strcmp(def->GetString("spawnclass"), "vxPlayer") == 0) {
        // Starts from a copy of the definition and then takes in the caller's arguments, leaving
        // the stored definition unchanged for later spawns.
        vxDict merged = *def;
        merged.Copy(args);
        vxEntity* player = SpawnBarePlayer(merged);
        if (ent) {
            *ent = player;
        }
        return true;
    }
    if (spawnForReal) {
        return vxGameLocal::SpawnEntityFromDict(args, ent, setDefaults);
    }
    if (ent) {
        *ent = nullptr;
    }
    lastSpawnArgs = args;
    // The classname counts as a key too: a "light" with just an origin besides is recorded as
    // "spawn light with 2 keys".
    worldCalls.push_back(std::string("spawn ") + args.GetString("classname") + " with " +
                         std::to_string(args.GetNumKeyVals()) + " keys");
    return false;
}

void vxGameLocalDouble::ServerSendReliableMessage(int clientNum, const vxBitMsg& msg) {
    const unsigned char* data = msg.GetReadData();
    // The bytes are copied, so the record outlives the caller's message buffer.
    reliableMessages.emplace_back(clientNum, std::vector<unsigned char>(data, data + msg.GetSize()));
}

void vxGameLocalDouble::SetCamera(vxEntity* cam) {
    worldCalls.push_back(cam ? "camera " + std::string(cam->Name()) : "camera none");
    // Kept as the current camera, so cameras can tell whether they are showing.
    cameraEntity = cam;
}

static std::string VecText(const vxVec3& v) { return v.ToString(2); }

void vxGameLocalDouble::ClipTranslation(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3&,
                                        int contentMask, const vxEntity* passEntity) {
    worldCalls.push_back("point " + VecText(start) + " to " + VecText(end) + " mask " + std::to_string(contentMask) +
                         " pass " + (passEntity ? passEntity->Name() : "none"));
    // nextTrace is not used up: every later trace gets the same answer until the test changes it.
    results = nextTrace;
}

void vxGameLocalDouble::ClipTraceBounds(vxTraceResult& results, const vxVec3& start, const vxVec3& end,
                                        const vxVec3& mins, const vxVec3& maxs, int contentMask,
                                        const vxEntity* passEntity) {
    worldCalls.push_back("box " + VecText(mins) + " / " + VecText(maxs) + " from " + VecText(start) + " to " +
                         VecText(end) + " mask " + std::to_string(contentMask) + " pass " +
                         (passEntity ? passEntity->Name() : "none"));
    results = nextTrace;
}

void vxGameLocalDouble::PlayLocalShader(const char* shaderName, int channel) {
    worldCalls.push_back(std::string("music ") + shaderName + " " + std::to_string(channel));
}

bool vxGameLocalDouble::PlayerViewAngles(vxAngles& angles) const {
    // Without a view the caller's angles are left untouched, so the result has to be checked
    // first.
    if (!playerView) {
        return false;
    }
    angles = *playerView;
    return true;
}

void vxGameLocalDouble::PlayerFade(const vxVec4& color, int time) {
    worldCalls.push_back("fade " + std::string(color.ToString(2)) + " " + std::to_string(time));
}

void vxGameLocalDouble::DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, int lifetime,
                                  bool depthTest) {
    worldCalls.push_back("line " + std::string(color.ToString(2)) + " " + VecText(start) + " " + VecText(end) + " " +
                         std::to_string(lifetime) + (depthTest ? " depth" : ""));
}

void vxGameLocalDouble::DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size,
                                   int lifetime) {
    worldCalls.push_back("arrow " + std::string(color.ToString(2)) + " " + VecText(start) + " " + VecText(end) + " " +
                         std::to_string(size) + " " + std::to_string(lifetime));
}

void vxGameLocalDouble::DrawText(const char* text, const vxVec3& origin, float, const vxVec4&, const vxMat3& viewAxis,
                                 int align, int lifetime, bool) {
    // Only the first row of the axis is recorded; scale, colour and depth test leave no trace in
    // the line.
    worldCalls.push_back(std::string("text ") + text + " at " + VecText(origin) + " axis " + VecText(viewAxis[0]) +
                         " align " + std::to_string(align) + " " + std::to_string(lifetime));
}

void vxGameLocalDouble::ExecuteCommandText(const char* text) { worldCalls.push_back(std::string("exec ") + text); }

// The pointer leads into the stored string, so it should not be kept across a later SetCVarString
// of the same name.
const char* vxGameLocalDouble::GetCVarString(const char* name) const {
    auto found = cvars.find(name);
    return found == cvars.end() ? "" : found->second.c_str();
}
