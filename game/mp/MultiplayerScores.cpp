// Scores, ranks, the leader, wins, global sounds, the tourney line, respawns and Last Man lives.
#include "game/mp/MultiplayerGame.h"

void vxMultiplayerGame::PlayerDeath(vxPlayer*, vxPlayer*, bool) {}

void vxMultiplayerGame::TeamScore(int, int, int) {}

void vxMultiplayerGame::UpdatePlayerRanks() { rankCount = 0; }

vxPlayer* vxMultiplayerGame::FragLeader() { return nullptr; }

vxPlayer* vxMultiplayerGame::FragLimitHit() { return nullptr; }

bool vxMultiplayerGame::TimeLimitHit() const { return false; }

void vxMultiplayerGame::UpdateWinsLosses(vxPlayer*) {}

void vxMultiplayerGame::PlayGlobalSound(int, int, const char*) {}

void vxMultiplayerGame::SendGlobalSound(int, int, const char*) {}

const char* vxMultiplayerGame::GlobalSoundFile(int) { return nullptr; }

void vxMultiplayerGame::FillTourneySlots() {}

void vxMultiplayerGame::CycleTourneyPlayers() {}

void vxMultiplayerGame::UpdateTourneyLine() {}

void vxMultiplayerGame::UpdateTourneyLineInTourney() {}

void vxMultiplayerGame::PrintTourneyRanks() {}

void vxMultiplayerGame::CheckRespawns(vxPlayer*) {}

bool vxMultiplayerGame::CanPlay(const vxPlayer*) const { return false; }

bool vxMultiplayerGame::WantRespawn(const vxPlayer*) const { return false; }

void vxMultiplayerGame::MarkLastManPlayAgain() {}

void vxMultiplayerGame::MarkLastManPlayAgainInLastMan() {}

void vxMultiplayerGame::SpawnPlayer(int) {}

void vxMultiplayerGame::EnterGame(int) {}
