// The trail table's allocator: none until the trails land.
#include "game/items/TrailManager.h"

static vxTrailManager* NoTrails() { return nullptr; }

vxTrailManager* (*vxTrailManager::Alloc)() = NoTrails;
