// The navigation's debug drawing needs the game's render world and variables, which the
// navigation fuzz targets leave out: here it draws nothing.
#include "game/ai/AASLocal.h"

void vxAASLocal::Test(const vxVec3&) {}
void vxAASLocal::ShowWalkPath(const vxVec3&, int, const vxVec3&) const {}
void vxAASLocal::ShowFlyPath(const vxVec3&, int, const vxVec3&) const {}
