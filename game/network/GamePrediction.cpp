// Client prediction: between snapshots a client runs its own 16 ms frames over the entities
// the last snapshot listed, so that its view follows its input at once.
#include <cstring>

#include "game/GameCommands.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Event.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "session/NetworkSystem.h"

vxGameReturn vxGameLocal::PredictClientFrame(int clientNum, const vxUsercmd* clientCmds, bool) {
    vxGameReturn ret;
    memset(&ret, 0, sizeof(ret));
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || !entities[clientNum]) {
        return ret;
    }
    vxEntity* own = entities[clientNum];
    if (own->IsOfClass(vxPlayer::Type)) {
        const int sinceLastPacket = networkSystem ? networkSystem->ClientGetTimeSinceLastPacket() : 0;
        static_cast<vxPlayer*>(own)->isLagged = sinceLastPacket >= net_clientMaxPrediction.GetInteger();
    }
    BecomeClient(clientNum);
    frameNum++;
    previousTime = time;
    time += NET_FRAME_MSEC;
    // A tic predicted before runs again without its one-off effects.
    if (time > realClientTime) {
        realClientTime = time;
        isNewFrame = true;
    } else {
        isNewFrame = false;
    }
    if (clientCmds) {
        const int count = numClients < MAX_CLIENTS ? numClients : MAX_CLIENTS;
        for (int i = 0; i < count; i++) {
            clientUserCmds[i] = clientCmds[i];
        }
    }
    for (vxEntity* ent = snapshotEntities.Next(); ent; ent = ent->snapshotNode.Next()) {
        ent->thinkFlags |= THINK_PHYSICS;
        ent->ClientThink();
    }
    vxEvent::ServiceEvents();
    if (isNewFrame) {
        RunDebugInfo();
        vxGameCommands::DrawDebugLines();
    }
    if (sessionCommand.Length()) {
        vxStr::Copynz(ret.sessionCommand, sessionCommand.c_str(), sizeof(ret.sessionCommand));
    }
    return ret;
}
