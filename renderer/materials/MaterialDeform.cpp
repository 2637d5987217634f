// The "deform" parameter of a material body: the kind of reshaping the back end applies to
// the surface at draw time, with its expression registers and declaration.
#include "framework/Common.h"
#include "renderer/materials/MaterialLocal.h"

namespace {

// Turns the words after "deform" into the material's deform kind, registers and declaration.
// ParseDeform reads the kind first, and that word decides what else is read: nothing, one
// expression, a declaration name, or a table name followed by three expressions. An unknown kind
// or a missing name defaults the material through Fail.
template <int N>
inline bool Is(const vxToken& token, const char (&word)[N]) {
    return MaterialWordIs(token, word);
}

}  // namespace

void vxMaterialParser::ParseDeform(vxLexer& src) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        return;
    }
    if (Is(token, "sprite") || Is(token, "tube") || Is(token, "flare")) {
        mat.deform = Is(token, "sprite") ? DEFORM_SPRITE : Is(token, "tube") ? DEFORM_TUBE : DEFORM_FLARE;
        // FinishBody may later change this to front-sided with created back sides, when a stage is
        // not ambient or has a texgen other than explicit.
        mat.cullType = CULL_TWO_SIDED;
        mat.materialFlags |= MATERIAL_NOSHADOWS;
        if (mat.deform == DEFORM_FLARE) {
            mat.deformRegisters[0] = ParseExpression(src);
        }
        return;
    }
    if (Is(token, "expand") || Is(token, "move")) {
        mat.deform = Is(token, "expand") ? DEFORM_EXPAND : DEFORM_MOVE;
        mat.deformRegisters[0] = ParseExpression(src);
        return;
    }
    if (Is(token, "eyeBall")) {
        mat.deform = DEFORM_EYEBALL;
        return;
    }
    declType_t declType;
    if (Is(token, "turbulent")) {
        mat.deform = DEFORM_TURBULENT;
        declType = DECL_TABLE;
    } else if (Is(token, "particle") || Is(token, "particle2")) {
        mat.deform = Is(token, "particle") ? DEFORM_PARTICLE : DEFORM_PARTICLE2;
        declType = DECL_PARTICLE;
    } else {
        src.Warning("Bad deform type '%s'", token.c_str());
        Fail(src, "bad deform type");
        return;
    }
    if (!src.ReadToken(&token)) {
        src.Warning("deform particle missing particle name");
        Fail(src, "deform particle missing particle name");
        return;
    }
    mat.deformDecl = declManager->FindType(declType, token.c_str(), true);
    // Only turbulent has expressions after its name, so a particle deform leaves the next token to
    // the general keyword loop.
    if (mat.deform == DEFORM_TURBULENT) {
        for (int i = 0; i < 3; i++) {
            mat.deformRegisters[i] = ParseExpression(src);
        }
    }
}
