// The render world's shared records. Only what the particle stages read is here until the
// render world lands: an entity's axis and colour parameters, a view's axis.
#ifndef VX_RENDERER_RENDERWORLD_H
#define VX_RENDERER_RENDERWORLD_H

#include "core/math/Matrix.h"

// Shader parameters that entities hand their materials.
enum { SHADERPARM_RED = 0, SHADERPARM_GREEN = 1, SHADERPARM_BLUE = 2, SHADERPARM_ALPHA = 3 };
const int MAX_ENTITY_SHADER_PARMS = 4;

struct renderEntity_t {
    vxMat3 axis;
    float shaderParms[MAX_ENTITY_SHADER_PARMS];
};

struct renderView_t {
    vxMat3 viewaxis;  // rows: forward, left, up
};

#endif
