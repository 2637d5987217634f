/*
 * Turns calls on the sound, player and debug-box interfaces into short text lines that tests can
 * compare, and gives the fixture its spawning, clock and event lookup. Emitters write into the log
 * of the sound world that allocated them, so their lines and the class fades share one vector in
 * call order. Entities are spawned through a definition registered on the spot, then driven by
 * stepping the clock and servicing events.
 */
#include "tests/game/entities/MapEntityTestSupport.h"

#include <sstream>

#include "game/gamesys/Event.h"

namespace {

// Default stream formatting drops trailing zeros, so 1200.0f reads "1200" and 0.5f reads "0.5";
// std::to_string would give "1200.000000".
std::string Num(float f) {
    std::ostringstream out;
    out << f;
    return out.str();
}

std::string Vec(const vxVec3& v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

}  // namespace

void vxMapRecordingWorld::DebugBounds(const vxVec4& color, const vxBounds& bounds, const vxVec3& org,
                                      const int lifetime) {
    // The four colour components are joined without separators, so (1, 0, 0, 1) reads "1001".
    mapCalls.push_back("box " + Num(color.x) + Num(color.y) + Num(color.z) + Num(color.w) + " " + Vec(bounds[0]) + " " +
                       Vec(bounds[1]) + " at " + Vec(org) + " life " + std::to_string(lifetime));
}

int vxRecordingEmitter::StartSound(const vxSoundShader*, int channel, float, int, bool) {
    Note("start " + std::to_string(channel));
    playing = true;
    return length;
}

void vxRecordingEmitter::StopSound(int channel) {
    Note("stop " + std::to_string(channel));
    playing = false;
}

void vxRecordingEmitter::FadeSound(int channel, float to, float over) {
    Note("fade " + std::to_string(channel) + " " + Num(to) + " " + Num(over));
}

vxSoundEmitter* vxRecordingSoundWorld::AllocSoundEmitter() {
    emitters.emplace_back(new vxRecordingEmitter);
    emitters.back()->log = &calls;
    // The length is copied at allocation, so a test must set soundLength before the entity asks
    // for its emitter.
    emitters.back()->length = soundLength;
    return emitters.back().get();
}

void vxRecordingSoundWorld::FadeSoundClasses(int soundClass, float to, float over) {
    calls.push_back("class " + std::to_string(soundClass) + " " + Num(to) + " " + Num(over));
}

void vxRecordingPlayer::Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity* destination) {
    teleportOrigin = origin;
    teleportAngles = angles;
    teleportDestination = destination;
    calls.push_back("teleport " + Vec(origin));
}

void vxRecordingPlayer::SetExternalCamera(vxEntity* camera) {
    calls.push_back(std::string("camera ") + (camera ? camera->Name() : "none"));
}

void vxRecordingPlayer::ChangeInfluenceLevel(int level) { calls.push_back("influence " + std::to_string(level)); }

void vxRecordingPlayer::SetInfluenceVisuals(const char* material, float radius, const vxDeclSkin*, vxEntity*) {
    calls.push_back(std::string("visuals ") + (material ? material : "none") + " " + Num(radius));
}

void vxRecordingPlayer::FadeScreenToClear(const vxVec4&, int time) { calls.push_back("flash " + std::to_string(time)); }

MapEntityTest::MapEntityTest()
    : installedMapWorld(gameRenderWorld, &mapWorld), installedSounds(gameSoundWorld, &sounds) {}

MapEntityTest::~MapEntityTest() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        // A derived fixture may have emptied the slots already, so null entries are normal here.
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
}

vxEntity* MapEntityTest::SpawnClass(const char* spawnclass, vxDict keys) {
    const std::string defName = std::string("def_") + spawnclass;
    game.defs[defName] = Keys({{"spawnclass", spawnclass}});
    keys.Set("classname", defName.c_str());
    vxEntity* ent = nullptr;
    // The qualified name calls the vxGameLocal version directly, bypassing any override in the
    // type of game.
    game.vxGameLocal::SpawnEntityFromDict(keys, &ent, true);
    return ent;
}

vxRecordingPlayer* MapEntityTest::SpawnPlayer(vxDict keys) { return SpawnBarePlayer<vxRecordingPlayer>(keys); }

void MapEntityTest::Advance(int ms) {
    // The last step takes the remainder: 40 ms runs as 16, 16 and 8, with events serviced after
    // each. Zero or less does nothing.
    for (int left = ms; left > 0; left -= 16) {
        game.previousTime = game.time;
        game.time += left < 16 ? left : 16;
        vxEvent::ServiceEvents();
    }
}

void MapEntityTest::Frames(vxEntity* ent, int count) {
    for (int i = 0; i < count; i++) {
        Advance(16);
        // Think is called directly, whatever the entity's thinkFlags say.
        ent->Think();
    }
}

int PostedAt(const vxClass* obj, const vxEventDef* def) {
    for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
        if (ev->GetObject() == obj && ev->GetDef() == def) {
            return ev->GetTime();
        }
    }
    return -1;
}
