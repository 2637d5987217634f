// The world entity: the map's movement settings, its level script and its "call" threads.
#include "game/entities/WorldSpawn.h"

#include <algorithm>
#include <vector>

#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

// Spawning claims the global world pointer, then pushes the map's spawn arguments into movement
// cvars and starts script threads. Whether that pointer equals this object decides the rest: a
// second instance skips the setup and queues its own removal, and destruction clears the pointer
// only for its holder. Both removal events arrive at one handler, which deletes a refused instance
// but raises an error for the current world.
CLASS_DECLARATION(vxEntity, vxWorldspawn)
EVENT(EV_Remove, vxWorldspawn::Event_Remove)
EVENT(EV_ImmediateRemove, vxWorldspawn::Event_Remove)
END_CLASS

vxWorldspawn::~vxWorldspawn() {
    // A refused duplicate is destroyed while the first world lives on, so it must leave the
    // pointer alone.
    if (gameLocal->world == this) {
        gameLocal->world = nullptr;
    }
}

void vxWorldspawn::ApplyMovementSettings() {
    char defaultGravity[32];
    // The default is passed as text, here "1066.000000", and used when the map has no gravity key.
    vxStr::snPrintf(defaultGravity, sizeof(defaultGravity), "%f", 1066.0f);
    g_gravity.SetFloat(spawnArgs.GetFloat("gravity", defaultGravity));
    if (spawnArgs.GetBool("no_stamina")) {
        pm_stamina.SetFloat(0.0f);
    }
}

void vxWorldspawn::StartLevelScript() {
    vxScriptProgram* program = gameLocal->program;
    // Without a program the "call" keys are skipped too.
    if (!program) {
        return;
    }
    vxStr scriptName = gameLocal->GetMapName();
    scriptName.SetFileExtension(".script");
    // Only the length matters here; a missing or empty script is not compiled, yet the "call" keys
    // are still looked up.
    if (fileSystem && fileSystem->ReadFile(scriptName.c_str(), nullptr, nullptr) > 0) {
        program->CompileFile(scriptName.c_str());
        if (const vxScriptFunction* main = program->FindFunction("main")) {
            vxThread* thread = new vxThread(main);
            thread->DelayedStart(0);
        }
    }

    // Dictionary order, so a map's threads start in a known order whatever the key order.
    std::vector<const vxKeyValue*> calls;
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("call"); kv; kv = spawnArgs.MatchPrefix("call", kv)) {
        calls.push_back(kv);
    }
    // Names compare as text, not numbers: "call_10" sorts before "call_2".
    std::sort(calls.begin(), calls.end(), [](const vxKeyValue* a, const vxKeyValue* b) {
        return vxStr::CompareNoCase(a->GetKey().c_str(), b->GetKey().c_str()) < 0;
    });
    for (const vxKeyValue* kv : calls) {
        const vxScriptFunction* func = program->FindFunction(kv->GetValue().c_str());
        if (!func) {
            gameLocal->RaiseError("Function '%s' not found in script for '%s' key on worldspawn",
                                  kv->GetValue().c_str(), kv->GetKey().c_str());
        }
        vxThread* thread = new vxThread(func);
        thread->DelayedStart(0);
    }
}

void vxWorldspawn::Spawn() {
    // A second one would compile the level script again, which fails with "redeclared" errors.
    if (gameLocal->world && gameLocal->world != this) {
        gameLocal->PrintWarning("entity '%s': a second worldspawn is refused; the map's first one stays the world",
                                Name());
        // Deletion waits for the event queue because the spawn chain is still running on this
        // object.
        PostEventAfterMs(&EV_ImmediateRemove, 0);
        return;
    }
    gameLocal->world = this;
    ApplyMovementSettings();
    StartLevelScript();
}

// Loading reapplies the cvars but starts no script threads here.
void vxWorldspawn::Restore(vxRestoreGame*) { ApplyMovementSettings(); }

void vxWorldspawn::Event_Remove() {
    if (gameLocal->world != this) {
        // A refused second worldspawn goes like any entity.
        delete this;
        return;
    }
    gameLocal->RaiseError("Tried to remove world");
}
