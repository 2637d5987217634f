// What the target tests share: an entity that notes every call a target makes on it (enable,
// disable, goToPos, show, hide, damage, activation), a player whose points are noted, and a
// fixture that spawns targets with their "target" keys resolved and a local player in the one
// client slot.
#ifndef VX_TESTS_GAME_MOVERS_TARGETTESTSUPPORT_H
#define VX_TESTS_GAME_MOVERS_TARGETTESTSUPPORT_H

#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/movers/BinaryMover.h"
#include "game/movers/Target.h"
#include "game/movers/Trigger.h"
#include "tests/game/movers/TriggerTestSupport.h"

// Notes "enable", "disable", "goto N", "show", "hide", "damage DEF", "activate NAME".
class vxTargetRecorder : public vxEntity {
public:
    static inline vxClassRecord* type = nullptr;
    static vxClass* Create() { return new vxTargetRecorder; }
    vxClassRecord* GetType() const override { return type; }

    std::vector<std::string>* log = nullptr;

    void Show() override { Note("show " + std::string(Name())); }
    void Hide() override { Note("hide " + std::string(Name())); }
    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3&, const char* damageDefName, float scale,
                int location) override {
        Note("damage " + std::string(Name()) + " " + damageDefName + " by " + inflictor->Name() + "/" +
             attacker->Name() + " " + std::to_string(scale) + " " + std::to_string(location));
    }
    void Event_Enable() { Note("enable " + std::string(Name())); }
    void Event_Disable() { Note("disable " + std::string(Name())); }
    void Event_GoToPos(int pos) { Note("goto " + std::string(Name()) + " " + std::to_string(pos)); }
    void Event_Activate(vxEntity* activator) {
        Note("activate " + std::string(Name()) + " by " + (activator ? activator->Name() : "null"));
    }

    static inline const vxEventCallback eventCallbacks[] = {
        EVENT(EV_Enable, vxTargetRecorder::Event_Enable) EVENT(EV_Disable, vxTargetRecorder::Event_Disable)
            EVENT(EV_Plat_GoToPos, vxTargetRecorder::Event_GoToPos)
                EVENT(EV_Activate, vxTargetRecorder::Event_Activate){nullptr, {nullptr, 0}}};

private:
    void Note(const std::string& text) {
        if (log) {
            log->push_back(text);
        }
    }
};

// A recording player whose points are noted too.
class vxTargetPlayer : public vxRecordingPlayer {
public:
    void AddPoints(int points) override { calls.push_back("points " + std::to_string(points)); }
};

class TargetTest : public MoverTriggerTest {
protected:
    TargetTest()
        : stamina(pm_stamina.GetFloat()),
          fov(g_fov.GetFloat()),
          developerSet(developer.GetBool()),
          nightmare(g_nightmare.GetBool()) {
        vxTargetRecorder::type = &targetRecorderClass.Type();
    }
    ~TargetTest() override {
        // The console variables the targets set belong to every test after this one.
        pm_stamina.SetFloat(stamina);
        g_fov.SetFloat(fov);
        developer.SetBool(developerSet);
        g_nightmare.SetBool(nightmare);
        game.localPlayer = nullptr;
        game.numClients = 0;
        // While the recorder's class is still known.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
    }

    // A recorder named so that a target's "target" key finds it.
    vxTargetRecorder* Recorder(const char* name) {
        vxTargetRecorder* rec = static_cast<vxTargetRecorder*>(SpawnClass("vxTargetRecorder", Keys({{"name", name}})));
        rec->log = &log;
        return rec;
    }
    // A target of the class with the keys; its targets are found at the next service.
    template <class T>
    T* Target(vxDict keys) {
        T* target = Spawn<T>(keys);
        Service();
        return target;
    }
    // The local player in the one client slot.
    vxTargetPlayer* Player() {
        vxTargetPlayer* player = SpawnBarePlayer<vxTargetPlayer>(Keys({{"name", "player1"}}));
        game.localPlayer = player;
        game.numClients = player->entityNumber + 1;
        return player;
    }
    static void ActivateBy(vxEntity* target, vxEntity* activator = nullptr) { Activate(target, activator); }

    std::vector<std::string> log;
    const float stamina;
    const float fov;
    const bool developerSet;
    const bool nightmare;
    vxScopedEntityClass targetRecorderClass{"vxTargetRecorder", vxTargetRecorder::eventCallbacks,
                                            vxTargetRecorder::Create};
};

#endif
