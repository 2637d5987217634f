// The projectile tests' doubles and fixture.
#include "tests/game/items/ProjectileTestSupport.h"

// The shader is never dereferenced: its address is compared with that of each int in the names
// map, so a sound gets a name only when the caller passes the address of a map value, and logs as
// "?" otherwise.
int vxNamedEmitter::StartSound(const vxSoundShader* shader, int channel, float, int, bool) {
    std::string name = "?";
    for (const auto& entry : *names) {
        if (reinterpret_cast<const vxSoundShader*>(&entry.second) == shader) {
            name = entry.first;
        }
    }
    if (log) {
        log->push_back("start " + std::to_string(channel) + " " + name);
    }
    playing = true;
    return length;
}

// The names pointer is copied now, so the world's must be set before an emitter is allocated; the
// fixture's constructor does that.
vxSoundEmitter* vxNamedSoundWorld::AllocSoundEmitter() {
    vxNamedEmitter* emitter = new vxNamedEmitter;
    emitter->names = names;
    emitter->log = &calls;
    emitters.emplace_back(emitter);
    return emitter;
}

ProjectileTest::ProjectileTest()
    : installedCollision(collisionModelManager, &emptyCollision),
      installedWorld(gameRenderWorld, &world),
      installedSoundWorld(gameSoundWorld, &namedSounds),
      installedSurfaces(collisionMaterials, &surfaces) {
    namedSounds.names = &decls.slots;
    game.spawnForReal = true;
    game.time = 1000;
    game.random.SetSeed(4321);
    gameLocal->gravity = vxVec3(0.0f, 0.0f, -1066.0f);
}

// Entities go in the destructor body, while the doubles and the scoped globals are still alive.
// Events are cleared after them so that none stays queued for the next test.
ProjectileTest::~ProjectileTest() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    vxEvent::ClearEventList();
}

vxProjectile* ProjectileTest::Make(std::initializer_list<std::pair<const char*, const char*>> keys) {
    vxDict args = Keys({{"mins", "-1 -1 -1"}, {"maxs", "1 1 1"}, {"mass", "1"}, {"velocity", "100 0 0"}});
    // Set after the base keys, so a given velocity of "0 0 0" replaces "100 0 0".
    for (const auto& kv : keys) {
        args.Set(kv.first, kv.second);
    }
    return Spawn<vxProjectile>(args);
}

vxProjectile* ProjectileTest::Fire(std::initializer_list<std::pair<const char*, const char*>> keys, vxEntity* owner,
                                   float timeSinceFire, float damageScale) {
    vxProjectile* p = Make(keys);
    p->PrepareLaunch(owner, vxVec3(0.0f, 0.0f, 0.0f), vxVec3(1.0f, 0.0f, 0.0f));
    p->Launch(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(1.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.0f, 0.0f), timeSinceFire, 1.0f,
              damageScale);
    return p;
}

vxTraceResult ProjectileTest::Contact(const vxEntity* ent, const vxVec3& point) const {
    vxTraceResult tr{};
    tr.fraction = 0.5f;
    tr.endpos = point;
    tr.endAxis.Identity();
    tr.c.point = point;
    tr.c.normal = vxVec3(-1.0f, 0.0f, 0.0f);
    tr.c.entityNum = ent ? ent->entityNumber : ENTITYNUM_WORLD;
    tr.c.contents = 1;
    return tr;
}

std::vector<std::string> ProjectileTest::Sounds() {
    std::vector<std::string> started;
    // soundsSeen is a cursor into the whole log, so stop entries are passed over for good too. Do
    // not clear the log between calls: with the cursor at 5 and two new entries, the loop would
    // return nothing.
    for (size_t i = soundsSeen; i < namedSounds.calls.size(); i++) {
        const std::string& call = namedSounds.calls[i];
        if (call.rfind("start ", 0) == 0) {
            started.push_back(call.substr(6));
        }
    }
    soundsSeen = namedSounds.calls.size();
    return started;
}

vxEntity* ProjectileTest::Plain(const char* name) {
    return Spawn<vxSpawnTestEntity>(Keys({{"name", name}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}}));
}
