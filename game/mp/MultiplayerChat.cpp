// Chat lines and their fading history, voice lines and the game's announcements.
#include "game/mp/MultiplayerGame.h"

void vxMultiplayerGame::AddChatLine(const char*, ...) {}

void vxMultiplayerGame::ClearChatData() {}

void vxMultiplayerGame::DrawChat() {}

void vxMultiplayerGame::PrintMessageEvent(int, int, int, int) {}

void vxMultiplayerGame::ProcessChatMessage(int, bool, const char*, const char*, const char*) {}

void vxMultiplayerGame::ClientVoiceChat(const vxCmdArgs&, bool) {}

void vxMultiplayerGame::ProcessVoiceChat(int, bool, int) {}

void vxMultiplayerGame::RegisterChatCommands() {}
