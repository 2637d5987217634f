// The monster's idle and combat chatter.
#include "game/ai/AI.h"

void vxAI::SetChatSound() {}

void vxAI::PlayChatter() {}

bool vxAI::CanChatter() { return true; }
