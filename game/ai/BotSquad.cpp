// Bot squads: members from the squad's targets, the member walk scripts use, and the hint the
// survivors get when a member leaves.
#include "game/ai/BotSquad.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/ai/AIBot.h"
#include "game/script/ScriptThread.h"

const vxEventDef EV_BotSquad_FindMembers("<findMembers>", nullptr);

CLASS_DECLARATION(vxEntity, vxBotSquad)
EVENT(EV_BotSquad_FindMembers, vxBotSquad::Event_FindMembers)
EVENT(EV_Activate, vxBotSquad::Event_Activate)
END_CLASS

vxBotSquad::vxBotSquad() { members.SetGranularity(1); }

vxBotSquad::~vxBotSquad() { members.Clear(); }

void vxBotSquad::Spawn() {
    if (!spawnArgs.MatchPrefix("target", nullptr)) {
        return;
    }
    // While the map loads the bots may not exist yet: search once every entity does.
    if (gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
        PostEventAfterMs(&EV_BotSquad_FindMembers, 0);
    } else {
        FindMembers();
    }
}

void vxBotSquad::FindMembers() {
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = targets[i].GetEntity();
        if (!ent || !ent->IsOfClass(vxAI_Bot::Type)) {
            continue;
        }
        vxEntityPtr<vxEntity> member;
        member = ent;
        members.Append(member);
        static_cast<vxAI_Bot*>(ent)->SetSquad(this);
    }
    gameLocal->Print("vxBotSquad::FindMembers - result: %d\n", members.Num());
}

void vxBotSquad::RemoveMember(vxEntity* bot) {
    // Gone members resolve to null too: null finds none of them.
    if (!bot) {
        return;
    }
    int found = -1;
    for (int i = members.Num() - 1; i >= 0; i--) {
        if (members[i].GetEntity() == bot) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        return;
    }
    members.RemoveIndex(found);
    for (int i = members.Num() - 1; i >= 0; i--) {
        vxEntity* ent = members[i].GetEntity();
        // A bot found twice (the error that ends the map) is no survivor of itself: while it
        // is destroyed its script variables are already gone.
        if (ent && ent != bot && ent->IsOfClass(vxAI_Bot::Type)) {
            // Message 0 is the mate-down line.
            static_cast<vxAI_Bot*>(ent)->ReceiveMessage(0);
        }
    }
}

vxEntity* vxBotSquad::GetNextMember(const vxEntity* current, const vxEntity* skip) const {
    bool passedCurrent = current == nullptr;
    for (int i = members.Num() - 1; i >= 0; i--) {
        vxEntity* ent = members[i].GetEntity();
        if (!ent) {
            continue;
        }
        if (!passedCurrent) {
            passedCurrent = ent == current;
            continue;
        }
        if (ent != skip) {
            return ent;
        }
    }
    return nullptr;
}

void vxBotSquad::Event_FindMembers() { FindMembers(); }

void vxBotSquad::Event_Activate(vxEntity* activator) { ActivateTargets(activator ? activator : this); }

void vxBotSquad::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(members.Num());
    for (int i = 0; i < members.Num(); i++) {
        savefile->WriteInt(members[i].GetSpawnId());
    }
}

void vxBotSquad::Restore(vxRestoreGame* savefile) {
    members.Clear();
    int num;
    savefile->ReadInt(num);
    // Each member is one int: a count the file cannot hold is a damaged save.
    if (num < 0 || num > savefile->Remaining() / 4) {
        savefile->Error("vxBotSquad::Restore: bad member count %d on '%s'", num, Name());
    }
    members.SetNum(num);
    for (int i = 0; i < num; i++) {
        int id;
        savefile->ReadInt(id);
        members[i].SetSpawnId(id);
    }
}

// The bot's side of squad membership.

void vxAI_Bot::SetSquad(vxBotSquad* newSquad) {
    if (squad.GetEntity()) {
        gameLocal->RaiseError("%s (%s) already belongs to a squad", Name(), EntityDefName());
    }
    squad = newSquad;
}

vxBotSquad* vxAI_Bot::LiveSquad() const {
    vxEntity* ent = squad.GetEntity();
    // A restored reference may land on another class's entity: that is no squad.
    return ent && ent->IsOfClass(vxBotSquad::Type) ? static_cast<vxBotSquad*>(ent) : nullptr;
}

void vxAI_Bot::LeaveSquad() {
    if (vxBotSquad* s = LiveSquad()) {
        s->RemoveMember(this);
    }
    squad = nullptr;
}

void vxAI_Bot::Event_GetNextSquadMate(vxEntity* mate) {
    vxBotSquad* s = LiveSquad();
    if (!s) {
        vxThread::ReturnEntity(nullptr);
        return;
    }
    if (mate && !mate->IsOfClass(vxAI_Bot::Type)) {
        mate = nullptr;
    }
    vxThread::ReturnEntity(s->GetNextMember(mate, this));
}
