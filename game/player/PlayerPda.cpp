// The PDA's screens: the collected PDAs, their media lists and the GUI's commands.
#include "game/player/Player.h"

void vxPlayer::UpdatePDAInfo(bool) {}
int vxPlayer::AddGuiPDAData(declType_t, const char*, const vxDeclPDA*, vxUserInterface*) { return 0; }
const vxDeclPDA* vxPlayer::GetPDA() const { return nullptr; }
const vxDeclVideo* vxPlayer::GetVideo(int) const { return nullptr; }
