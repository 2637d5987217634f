// Script signals, the entity's targets and the commands of in-world GUIs. Signal handlers and
// target events run scripts at once, and a script may remove any entity: everything used after
// one is held by handle and looked up again.
#include <cstdlib>
#include <cstring>

#include "core/text/Lexer.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityKey.h"
#include "game/entities/EntityLiveCheck.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "ui/UserInterface.h"

namespace {

// The test in AddGuiScore is score < HIGH_SCORE, so a score of exactly 25000 already counts: 24900
// plus 100 points reaches it.
const int HIGH_SCORE = 25000;

// Asked at every activation, mostly of entities that lack them.
const vxEntityKey PLATFORM_KEY("platform");
// Read from the entity whose targets are activated, while "platform" is read from each target.
const vxEntityKey JUMPTHROUGH_KEY("jumpthrough");

// Tells the entity's GUIs that it was activated; most entities have none.
void TriggerGuis(const renderEntity_t& render) {
    // The early return spells out the three slots instead of looping. With a fourth slot, an
    // entity whose only GUI sat there would return before the loop, so the build stops until the
    // test is extended.
    static_assert(MAX_RENDERENTITY_GUI == 3, "the test below names every GUI");
    if (!render.gui[0] && !render.gui[1] && !render.gui[2]) {
        return;
    }
    for (int j = 0; j < MAX_RENDERENTITY_GUI; j++) {
        if (render.gui[j]) {
            render.gui[j]->Trigger(gameLocal->time);
        }
    }
}

// Attaching, removing, dropping and Signal treat a bad number as an error. FireSignal and
// HasSignal test the range themselves and treat it as a signal without handlers.
void CheckSignalRange(int signalnum) {
    if (signalnum < 0 || signalnum >= MAX_SIGNALS) {
        GameError("Signal out of range");
    }
}

}  // namespace

// A thread holds at most one handler for each signal: attaching again swaps the function in place
// and keeps its turn in the firing order. The signal table is made at the first attachment, so a
// null table means no handler was ever attached.
void vxEntity::AttachSignalHandler(int signalnum, vxThread* thread, const vxScriptFunction* function) {
    CheckSignalRange(signalnum);
    if (!signals) {
        signals = new signalList_t;
    }
    vxList<signal_t>& list = signals->signal[signalnum];
    const int threadnum = thread->GetThreadNum();
    for (int i = 0; i < list.Num(); i++) {
        if (list[i].threadnum == threadnum) {
            list[i].function = function;
            return;
        }
    }
    // Tested after the search, so a thread that already has a handler can still replace it when
    // the list is full.
    if (list.Num() >= MAX_HANDLERS_PER_SIGNAL) {
        thread->Error("Exceeded maximum number of signals per object");
    }
    list.SetGranularity(16);
    list.Append(signal_t{threadnum, function});
}

void vxEntity::RemoveSignalHandler(int signalnum, vxThread* thread) {
    CheckSignalRange(signalnum);
    if (!signals) {
        return;
    }
    vxList<signal_t>& list = signals->signal[signalnum];
    for (int i = 0; i < list.Num(); i++) {
        if (list[i].threadnum == thread->GetThreadNum()) {
            // Stopping at the first match is enough, because AttachSignalHandler keeps one entry
            // for each thread.
            list.RemoveIndex(i);
            return;
        }
    }
}

// Clears the signal for all threads; the thread argument is unnamed and plays no part.
void vxEntity::DropSignalHandlers(vxThread*, int signalnum) {
    CheckSignalRange(signalnum);
    if (signals) {
        signals->signal[signalnum].Clear();
    }
}

// Runs the handlers in the order they were attached, each on the thread that attached it. They run
// from a copy, so one attached meanwhile waits for the next firing, and one that an earlier
// handler removes still runs this time.
void vxEntity::FireSignal(int signalnum) {
    if (!signals || signalnum < 0 || signalnum >= MAX_SIGNALS) {
        return;
    }
    // Handlers are one-shot: the list empties first, so a handler may attach again.
    vxList<signal_t> fired = signals->signal[signalnum];
    signals->signal[signalnum].Clear();
    // Taken before the first handler runs. After Execute this entity may be gone, so no member is
    // touched until the check has answered; the copied list is a local and outlives it.
    const vxLiveCheck self(this);
    for (int i = 0; i < fired.Num(); i++) {
        vxThread* thread = vxThread::GetThread(fired[i].threadnum);
        // The thread may have ended since it attached. Its handler is simply lost, as the list has
        // been cleared already.
        if (!thread) {
            continue;
        }
        thread->CallFunction(this, fired[i].function, true);
        thread->Execute();
        if (!self.Alive()) {
            return;
        }
    }
}

void vxEntity::Signal(int signalnum) {
    CheckSignalRange(signalnum);
    FireSignal(signalnum);
}

bool vxEntity::HasSignal(int signalnum) const {
    return signals && signalnum >= 0 && signalnum < MAX_SIGNALS && signals->signal[signalnum].Num() > 0;
}

void vxEntity::RemoveNullTargets() {
    // Walked backwards, so a removal leaves the entries still to be tested at their indices.
    for (int i = targets.Num() - 1; i >= 0; i--) {
        if (!targets[i].GetEntity()) {
            targets.RemoveIndex(i);
        }
    }
}

// Each target goes through four steps in order: platform passability, SIG_TRIGGER handlers,
// EV_Activate, then its GUIs. The handle is looked up again after the signal and after the event;
// a target gone by then skips its remaining steps and the walk goes on.
void vxEntity::ActivateTargets(vxEntity* activator) const {
    const int numTargets = targets.Num();
    if (numTargets == 0) {
        return;
    }
    // A script run for an early target may remove the activator, so the check is asked again for
    // each later event instead of passing on the raw pointer.
    const vxLiveCheck activatorCheck(activator);
    // The activations may change or remove this entity: its targets are walked from a copy of
    // their handles, kept on the stack unless the list is long, and its own keys are read before
    // any runs.
    const bool jumpthrough = JUMPTHROUGH_KEY.Bool(this);
    const int LOCAL_TARGETS = 64;
    int local[LOCAL_TARGETS];
    vxList<int> spilled;
    int* walk = local;
    // 64 targets still fit on the stack; the 65th moves the whole walk to the allocated list.
    if (numTargets > LOCAL_TARGETS) {
        spilled.SetNum(numTargets);
        walk = &spilled[0];
    }
    for (int i = 0; i < numTargets; i++) {
        walk[i] = targets[i].GetSpawnId();
    }
    // Targets mostly share a class: its "activate" handler is looked up once for a run of them.
    const vxClassRecord* lastType = nullptr;
    vxEventThunk handler = nullptr;
    for (int i = 0; i < numTargets; i++) {
        vxEntity* ent = gameLocal->EntityFromHandle(walk[i]);
        if (!ent) {
            continue;
        }
        if (PLATFORM_KEY.Bool(ent)) {
            if (jumpthrough) {
                ent->ShowPassable();
            } else {
                ent->HidePassable();
            }
        }
        // Without handlers the signal runs nothing, and the target is still there; an entity
        // that does not respond to the event is left as it is.
        if (ent->HasSignal(SIG_TRIGGER)) {
            ent->FireSignal(SIG_TRIGGER);
            ent = gameLocal->EntityFromHandle(walk[i]);
            if (!ent) {
                continue;
            }
        }
        const vxClassRecord* type = ent->GetType();
        // Only the last class is remembered: targets of classes A, A, B, A cost three lookups. The
        // null start makes the first live target look its handler up.
        if (type != lastType) {
            lastType = type;
            handler = type->Handler(EV_Activate);
        }
        if (handler) {
            ent->ProcessEventNow1With(handler, &EV_Activate,
                                      vxEventArg(static_cast<const vxEntity*>(activatorCheck.Get())));
            ent = gameLocal->EntityFromHandle(walk[i]);
            if (!ent) {
                continue;
            }
        }
        TriggerGuis(ent->renderEntity);
    }
}

// Dead targets are removed first, so the draw is among live ones only; this is why the method
// changes the list. A call with targets left takes one random number, whether or not a name is
// ignored.
vxEntity* vxEntity::RandomTarget(const char* ignore) {
    RemoveNullTargets();
    if (!targets.Num()) {
        return nullptr;
    }
    int which = -1;
    // With a single target the name is disregarded: that target is returned even if it is the
    // ignored one, and the modulo below never divides by zero.
    if (ignore && ignore[0] && targets.Num() > 1) {
        for (int i = 0; i < targets.Num(); i++) {
            const vxEntity* ent = targets[i].GetEntity();
            if (ent && strcmp(ent->Name(), ignore) == 0) {
                const int r = gameLocal->random.RandomInt() % (targets.Num() - 1);
                // The draw is over one target fewer, and results from the ignored index up move
                // one further. With four targets and index 1 ignored, 0 stays 0, 1 becomes 2 and 2
                // becomes 3.
                which = r >= i ? r + 1 : r;
                break;
            }
        }
    }
    if (which < 0) {
        which = gameLocal->random.RandomInt() % targets.Num();
    }
    return targets[which].GetEntity();
}

// Leaves dead handles in the list, unlike RandomTarget, and so can be const.
vxEntity* vxEntity::FirstValidTarget() const {
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = targets[i].GetEntity();
        if (ent) {
            return ent;
        }
    }
    return nullptr;
}

namespace {

// GUI commands are matched without regard to case.
bool Is(const vxToken& token, const char* command) { return vxStr::CompareNoCase(token.c_str(), command) == 0; }

// Adds the points to the first GUI's score; the local player gets its e-mail at the first high
// score.
void AddGuiScore(vxEntity* entityGui, int points) {
    vxUserInterface* gui = entityGui->GetRenderEntity()->gui[0];
    if (!gui) {
        return;
    }
    const int score = gui->GetStateInt("score", "0") + points;
    // Stored before the player is looked at, so the GUI's score counts even when there is no local
    // player.
    gui->SetStateInt("score", score);
    vxEntity* local = gameLocal->LocalPlayer();
    if (!local || score < HIGH_SCORE || !local->IsOfClass(vxPlayer::Type)) {
        return;
    }
    vxPlayer* player = static_cast<vxPlayer*>(local);
    // The flag is the player's, not the GUI's: a high score on a second GUI sends nothing more.
    if (!player->hadHighScoreEmail) {
        player->GiveEmail("highScore");
        player->hadHighScoreEmail = true;
    }
}

// The tokens up to the next ";" or the end, joined without separators.
vxStr ReadToEndOfCommand(vxLexer& lex) {
    vxStr text;
    vxToken token;
    while (lex.ReadToken(&token)) {
        if (token == ";") {
            // Put back for the caller's loop, which skips it as a separator. From "print a b ;
            // close" the text is "ab", and "close" is still read as a command.
            lex.unreadToken(&token);
            break;
        }
        text += token.c_str();
    }
    return text;
}

}  // namespace

// This entity is the one acting on the GUI, and entityGui is the one that carries it. The result
// is true only if a "close" was read. Commands known here are tried first; others are offered to
// the entities' own handlers.
bool vxEntity::HandleGuiCommands(vxEntity* entityGui, const char* cmds) {
    if (!entityGui || !cmds || !cmds[0]) {
        return false;
    }
    vxLexer lex(cmds, static_cast<int>(strlen(cmds)), "guiCommands", LEXER_NO_FATAL_ERRORS);
    const vxLiveCheck self(this);
    const vxLiveCheck gui(entityGui);
    bool ret = false;
    vxToken token;
    vxToken token2;
    vxToken token3;
    vxToken token4;
    while (lex.ReadToken(&token)) {
        if (token == ";") {
            continue;
        }
        if (Is(token, "activate")) {
            bool targets = true;
            // A bare "activate", or one followed by ";", activates the GUI entity's targets. Any
            // other token is taken as the name of the one entity to activate.
            if (lex.ReadToken(&token2)) {
                if (token2 == ";") {
                    lex.unreadToken(&token2);
                } else {
                    targets = false;
                }
            }
            if (targets) {
                entityGui->ActivateTargets(this);
            } else if (vxEntity* ent = gameLocal->FindEntityByName(token2.c_str())) {
                const vxLiveCheck target(ent);
                ent->FireSignal(SIG_TRIGGER);
                // The signal's scripts may have removed the target, or this entity, which goes
                // along as the event's argument. Both must still exist before the event is posted.
                if (target.Alive() && self.Alive()) {
                    ent->PostEventAfterMs1(&EV_Activate, 0, vxEventArg(static_cast<const vxEntity*>(this)));
                }
            }
            // The scripts that ran may have removed either side: the rest of the text is theirs.
            if (!self.Alive() || !gui.Alive()) {
                return ret;
            }
            // Reached also when the named entity was not found; only the removal of either side
            // prevents it.
            entityGui->renderEntity.shaderParms[7] = 1.0f;
            continue;
        }
        if (Is(token, "runScript")) {
            if (lex.ReadToken(&token2)) {
                // A scoped name arrives in pieces: "door", "::" and "open" are joined to
                // "door::open" before the lookup.
                while (lex.CheckTokenString("::")) {
                    if (!lex.ReadToken(&token3)) {
                        GameError("Expecting function name following '::' in gui for entity '%s'", entityGui->Name());
                    }
                    token2 += "::";
                    token2 += token3.c_str();
                }
                // Without a script program the lookup gives null and ends in the same error as an
                // unknown name.
                const vxScriptFunction* func =
                    gameLocal->program ? gameLocal->program->FindFunction(token2.c_str()) : nullptr;
                if (!func) {
                    GameError("Can't find function '%s' for gui in entity '%s'", token2.c_str(), entityGui->Name());
                }
                vxThread* thread = new vxThread(func);
                thread->DelayedStart(0);
            }
            continue;
        }
        if (Is(token, "play")) {
            if (lex.ReadToken(&token2)) {
                const vxSoundShader* shader = declManager ? declManager->FindSoundShader(token2.c_str()) : nullptr;
                // A null shader makes StartSoundShader return false without a message. Broadcast
                // is off, so no start event goes to the clients.
                entityGui->StartSoundShader(shader, 0, 0, false, nullptr);
            }
            continue;
        }
        if (Is(token, "setkeyval")) {
            if (lex.ReadToken(&token2) && lex.ReadToken(&token3) && lex.ReadToken(&token4)) {
                if (vxEntity* ent = gameLocal->FindEntityByName(token2.c_str())) {
                    ent->spawnArgs.Set(token3.c_str(), token4.c_str());
                    // The base version rereads only the camera target and the GUI parameters.
                    // Another key, such as "health", changes in the spawn arguments without
                    // changing the value Spawn read from it.
                    ent->ApplyChangeableSpawnArgs(&ent->spawnArgs);
                    ent->RefreshVisuals();
                }
            }
            continue;
        }
        if (Is(token, "setshaderparm")) {
            if (lex.ReadToken(&token2) && lex.ReadToken(&token3)) {
                // Text that is not a number reads as 0, for the index as for the value.
                entityGui->SetShaderParm(atoi(token2.c_str()), static_cast<float>(atof(token3.c_str())));
                entityGui->RefreshVisuals();
            }
            continue;
        }
        if (Is(token, "close")) {
            // Only noted: commands after "close" in the same text still run.
            ret = true;
            continue;
        }
        if (Is(token, "gorbelscore")) {
            if (lex.ReadToken(&token2)) {
                AddGuiScore(entityGui, atoi(token2.c_str()));
            }
            continue;
        }
        if (Is(token, "print")) {
            const vxStr text = ReadToEndOfCommand(lex);
            gameLocal->Print("ent gui 0x%x '%s': %s\n", entityNumber, name.c_str(), text.c_str());
            continue;
        }
        // Put back so that a handler reads the command from its own name on. It is offered to this
        // entity, then to the GUI's entity, then to that entity's targets, until one accepts it.
        lex.unreadToken(&token);
        if (HandleSingleGuiCommand(entityGui, &lex) || entityGui->HandleSingleGuiCommand(entityGui, &lex)) {
            continue;
        }
        bool handled = false;
        // Copied, since a handler may change the target list while it is walked.
        const vxList<vxEntityPtr<vxEntity>> walk = entityGui->targets;
        for (int i = 0; i < walk.Num() && !handled; i++) {
            vxEntity* ent = walk[i].GetEntity();
            handled = ent && ent->HandleSingleGuiCommand(entityGui, &lex);
        }
        if (!handled) {
            // The token was put back, so it must be consumed here or the loop would read it again
            // without end. Only this token is dropped; the next one is read as a command.
            lex.ReadToken(&token);
            gameLocal->DeveloperPrint("vxEntity::HandleGuiCommands: '%s' not handled\n", token.c_str());
        }
        if (!self.Alive() || !gui.Alive()) {
            return ret;
        }
    }
    return ret;
}
