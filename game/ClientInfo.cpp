// The engine's view of its clients: user information and its unique names, the persistent
// information carried from map to map, the escape key, and finding a client's player.
#include "core/lib/CmdArgs.h"
#include "game/GameServices.h"
#include "game/player/Player.h"

namespace {

// A client's number is also its index in entities. The result is null for a number out of range,
// an empty slot or an entity of another class, so callers test this one pointer before using the
// slot's player.
vxPlayer* PlayerOfSlot(const vxGameLocal& gameObject, int clientNum) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return nullptr;
    }
    vxEntity* ent = gameObject.entities[clientNum];
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

// Appends "_" until the name is not a number and no other player holds it; every extension
// starts the scan over, so a later client cannot take a name that an earlier one extends to.
bool MakeNameUnique(const vxGameLocal& gameObject, int clientNum, vxDict& info) {
    vxStr name = info.GetString("ui_name");
    bool changed = false;
    // EntityByClientArgs reads a numeric argument as a slot number, so a player called "12" could
    // not be found by name; "12" becomes "12_".
    if (vxStr::IsNumeric(name.c_str())) {
        name += "_";
        changed = true;
    }
    for (int other = 0; other < gameObject.numClients && other < MAX_CLIENTS; other++) {
        if (other == clientNum || !PlayerOfSlot(gameObject, other)) {
            continue;
        }
        if (vxStr::CompareNoCase(gameObject.clientUserInfo[other].GetString("ui_name"), name.c_str()) == 0) {
            name += "_";
            changed = true;
            // The loop's increment turns -1 into 0. With "bob" and "Bob_" held by others, "Bob"
            // grows to "Bob_" and then to "Bob__", since case is ignored.
            other = -1;
        }
    }
    if (changed) {
        info.Set("ui_name", name.c_str());
    }
    return changed;
}

}  // namespace

// Stores the information, then settles the name, then applies it to the player if the slot has
// one. Null means that the number was out of range or that nothing was changed; otherwise the
// caller gets the changed dictionary.
const vxDict* vxGameLocal::StoreClientUserInfo(int clientNum, const vxDict& userInfo, bool client, bool canModify) {
    isClient = client;
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return nullptr;
    }
    clientUserInfo[clientNum] = userInfo;
    bool changed = canModify && MakeNameUnique(*this, clientNum, clientUserInfo[clientNum]);
    if (vxPlayer* player = PlayerOfSlot(*this, clientNum)) {
        // The |= runs ApplyUserInfo even when the name has already changed; a short-circuiting ||
        // would skip it.
        changed |= player->ApplyUserInfo(canModify);
    }
    if (!client) {
        mpGame.EnterGame(clientNum);
    }
    if (!changed) {
        return nullptr;
    }
    // Copied after both steps that report changes. The returned pointer is to this one member, so
    // the next call that changes something overwrites what an earlier caller was given.
    newInfo = clientUserInfo[clientNum];
    return &newInfo;
}

const vxDict* vxGameLocal::GetClientUserInfo(int clientNum) {
    return PlayerOfSlot(*this, clientNum) ? &clientUserInfo[clientNum] : nullptr;
}

void vxGameLocal::LimitUserInfoChanges() { mpGame.ThrottleUserInfo(); }

const vxDict* vxGameLocal::GetClientPersistentDict(int clientNum) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return nullptr;
    }
    // Cleared first, so a slot without a player yields an empty dictionary and not the keys of an
    // earlier call.
    clientPersistentInfo[clientNum].Clear();
    if (vxPlayer* player = PlayerOfSlot(*this, clientNum)) {
        player->SavePersistentInfo();
    }
    return &clientPersistentInfo[clientNum];
}

void vxGameLocal::StoreClientPersistentDict(int clientNum, const vxDict& dict) {
    if (clientNum >= 0 && clientNum < MAX_CLIENTS) {
        clientPersistentInfo[clientNum] = dict;
    }
}

// In multiplayer the menu goes out through gui with ESC_GUI. Otherwise gui stays null, and the
// main menu is asked for unless the local player's HandleEscape returns true.
int vxGameLocal::HandleEscapeKey(vxUserInterface** gui) {
    *gui = nullptr;
    if (isMultiplayer) {
        *gui = GetMultiplayerMenu();
        return ESC_GUI;
    }
    vxEntity* local = LocalPlayer();
    if (local && local->IsOfClass(vxPlayer::Type)) {
        return static_cast<vxPlayer*>(local)->HandleEscape() ? ESC_IGNORE : ESC_MAIN;
    }
    return ESC_MAIN;
}

vxUserInterface* vxGameLocal::GetMultiplayerMenu() { return isMultiplayer ? mpGame.StartMenu() : nullptr; }

void vxGameLocal::FormatClientScore(int clientNum, char* buffer, int bufferSize) {
    mpGame.FormatClientScore(clientNum, buffer, bufferSize);
}

void vxGameLocal::ChangeClientTeam(int clientNum, int team) {
    vxPlayer* player = PlayerOfSlot(*this, clientNum);
    if (!player) {
        return;
    }
    // Team -1 stands for spectating and bypasses SwitchToTeam.
    if (team == -1) {
        player->Spectate(true);
        return;
    }
    mpGame.SwitchToTeam(clientNum, player->team, team);
}

// A number outside the clients finds nobody: falling back to client 0 would aim a command at
// whoever holds that slot, often the host.
vxEntity* vxGameLocal::EntityByClientNum(int clientNum) const {
    if (clientNum < 0 || clientNum >= numClients || clientNum >= MAX_CLIENTS) {
        return nullptr;
    }
    return entities[clientNum];
}

vxEntity* vxGameLocal::EntityByClientName(const char* name) const {
    for (int i = 0; i < numClients && i < MAX_CLIENTS; i++) {
        vxPlayer* player = PlayerOfSlot(*this, i);
        if (player && vxStr::CompareNoColor(clientUserInfo[i].GetString("ui_name"), name) == 0) {
            return player;
        }
    }
    return nullptr;
}

vxEntity* vxGameLocal::EntityByClientArgs(const vxCmdArgs& args) {
    if (args.Argc() < 2 || args.Argv(1)[0] == '\0') {
        return nullptr;
    }
    const char* arg = args.Argv(1);
    vxEntity* ent = vxStr::IsNumeric(arg) ? EntityByClientNum(atoi(arg)) : EntityByClientName(arg);
    if (!ent) {
        Print("Player '%s' not found\n", arg);
    }
    return ent;
}

// Searches upwards from the slot after clientNum and wraps: with four clients, 3 is followed by 0.
// The last slot tried is clientNum itself, so a lone player gets its own number back, as does a
// caller when no slot holds a player.
int vxGameLocal::NextClientNum(int clientNum) const {
    if (numClients < 1) {
        return 0;
    }
    int tried = clientNum;
    for (int i = 0; i < numClients; i++) {
        tried = (clientNum + 1 + i) % numClients;
        if (PlayerOfSlot(*this, tried)) {
            return tried;
        }
    }
    return tried;
}
