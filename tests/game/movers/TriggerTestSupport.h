// What the trigger and door tests share: a map-entity fixture with a class that records every
// activation it receives (activator name and game time), and touches sent as the clip world's
// contact walk sends them.
#ifndef VX_TESTS_GAME_MOVERS_TRIGGERTESTSUPPORT_H
#define VX_TESTS_GAME_MOVERS_TRIGGERTESTSUPPORT_H

#include <cstring>
#include <string>
#include <vector>

#include "game/gamesys/Event.h"
#include "game/physics/Clip.h"
#include "tests/game/entities/MapEntityTestSupport.h"

class vxActivationRecorder : public vxEntity {
public:
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static vxClass* Create() { return new vxActivationRecorder; }
    vxClassRecord* GetType() const override { return type; }

    // "name@time" per activation; "null@time" without an activator.
    std::vector<std::string> activations;

    void Event_Activate(vxEntity* activator) {
        activations.push_back(std::string(activator ? activator->Name() : "null") + "@" +
                              std::to_string(gameLocal->time));
    }
};

class MoverTriggerTest : public MapEntityTest {
protected:
    MoverTriggerTest() {
        vxActivationRecorder::type = &recorderClass.Type();
        game.defs["def_recorder"] = Keys({{"spawnclass", "vxActivationRecorder"}});
        game.random.SetSeed(1234);
    }
    ~MoverTriggerTest() override {
        // While the recorder's class is still known.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
    }

    vxActivationRecorder* SpawnRecorder(const char* name, const char* origin = "0 0 0") {
        vxEntity* ent = nullptr;
        game.vxGameLocal::SpawnEntityFromDict(Keys({{"classname", "def_recorder"}, {"name", name}, {"origin", origin}}),
                                              &ent, true);
        return static_cast<vxActivationRecorder*>(ent);
    }
    // A touch of the entity's clip model with that number, as the contact walk sends it.
    static void Touch(vxEntity* trigger, vxEntity* toucher, int clipId = 0, const vxVec3& at = vxVec3(0, 0, 0)) {
        vxTraceResult trace;
        memset(static_cast<void*>(&trace), 0, sizeof(trace));
        trace.endpos = at;
        trace.c.id = clipId;
        trace.c.entityNum = trigger->entityNumber;
        trigger->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(toucher)), vxEventArg(&trace));
    }
    static void Activate(vxEntity* ent, vxEntity* activator) {
        ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(activator)));
    }
    // Services the events due now without moving the clock.
    static void Service() { vxEvent::ServiceEvents(); }

    vxScopedEntityClass recorderClass{"vxActivationRecorder", vxActivationRecorder::eventCallbacks,
                                      vxActivationRecorder::Create};
};

#endif
