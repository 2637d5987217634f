// The player-level gifts: one stat given by an item, a command or a weapon steal, and the
// level triggers fired when a map starts.
#include "game/player/Player.h"

bool vxPlayer::Give(const char*, const char*) { return false; }
void vxPlayer::SetLevelTrigger(const char*, const char*) {}
