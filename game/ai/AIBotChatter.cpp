#include "game/ai/AIBot.h"

int vxAI_Bot::botChatterLockTimes[BOT_CHATTER_LOCKS];

// Until the bot's own chatter and squads land, the bot chatters as a monster and has no squad.
void vxAI_Bot::SetChatSound() { vxAI::SetChatSound(); }
void vxAI_Bot::PlayChatter() { vxAI::PlayChatter(); }
void vxAI_Bot::SetSquad(vxBotSquad*) {}
void vxAI_Bot::LeaveSquad() { squad = nullptr; }
