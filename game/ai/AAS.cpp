// The AAS allocator: none until the navigation runtime lands, so the game starts without
// navigation objects.
#include "game/ai/AAS.h"

static vxAAS* NoAAS() { return nullptr; }

vxAAS* (*vxAAS::Alloc)() = NoAAS;
