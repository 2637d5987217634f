// The AAS allocator's default: none, so that a program built without the navigation runtime
// (the core-only test build) starts without navigation objects. The runtime installs its own.
#include "game/ai/AAS.h"

static vxAAS* NoAAS() { return nullptr; }

vxAAS* (*vxAAS::Alloc)() = NoAAS;
