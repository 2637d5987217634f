// The player's save-game record and the dictionary it carries across a map change.
#include "game/player/Player.h"

void vxPlayer::Save(vxSaveGame*) const {}
void vxPlayer::Restore(vxRestoreGame*) {}
void vxPlayer::SavePersistentInfo() {}
void vxPlayer::RestorePersistentInfo() {}
