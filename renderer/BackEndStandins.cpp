// Stand-ins for back-end passes whose owners have not landed them yet; each block goes when the
// real function lands.
#include "renderer/BackEndDraw.h"

// inter's: the fixed-function interaction pass.
void RB_ARB_DrawInteractions() {}

// inter's: the ARB2 interaction pass.
void RB_ARB2_DrawInteractions() {}

// stencil's: fog and blend lights.
void RB_DrawFogAndBlendLights() {}
