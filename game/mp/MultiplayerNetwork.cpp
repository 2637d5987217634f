// The match state in snapshots, the start state of a new client and the warm-up time.
#include "game/mp/MultiplayerGame.h"

void vxMultiplayerGame::WriteToSnapshot(vxBitMsgDelta&) const {}

void vxMultiplayerGame::ReadFromSnapshot(vxBitMsgDelta&) {}

void vxMultiplayerGame::WriteStartState(int) {}

void vxMultiplayerGame::ReadStartState(const vxBitMsg&) {}

void vxMultiplayerGame::ReadWarmupTime(const vxBitMsg&) {}
