// Stand-ins for back-end passes whose owners have not landed them yet, so that the view's passes
// link and run. Each is weak, so the real function wins wherever both are linked; each block
// goes when the real function lands.
#include "renderer/BackEndDraw.h"

// inter's: the fixed-function interaction pass.
__attribute__((weak)) void RB_ARB_DrawInteractions() {}

// inter's: the ARB2 interaction pass.
__attribute__((weak)) void RB_ARB2_DrawInteractions() {}

// inter's: the interaction records of a surface; none until the owner lands them.
__attribute__((weak)) void RB_CreateSingleDrawInteractions(const drawSurf_t*, interactionCallback_t) {}
