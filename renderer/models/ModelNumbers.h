// Model readers take no value that is not a finite float: an infinity or a NaN (a text's "1e39",
// which rounds to an infinity, as well as its "nan") poisons bounds, welds and joint frames far
// from the file that held it, so each reader refuses it where it is read.
#ifndef VX_RENDERER_MODELS_MODELNUMBERS_H
#define VX_RENDERER_MODELS_MODELNUMBERS_H

#include <cmath>

#include "core/text/Lexer.h"

inline bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// The lexer's next number as ParseFloat reads it; one that is not finite is a lexer error (a
// warning naming the file and line under LEXER_NO_FATAL_ERRORS) and false.
inline bool ParseFiniteFloat(vxLexer& lex, float& value) {
    value = lex.ParseFloat();
    if (lex.HadError()) {
        return false;
    }
    if (!std::isfinite(value)) {
        lex.Error("number out of range or not finite");
        return false;
    }
    return true;
}

// Parse1DMatrix's "( a b c )" with the same refusal of a value that is not finite.
inline bool ParseFiniteVector(vxLexer& lex, int n, float* values) {
    if (!lex.Parse1DMatrix(n, values) || lex.HadError()) {
        return false;
    }
    if (!AllFinite(values, n)) {
        lex.Error("number out of range or not finite");
        return false;
    }
    return true;
}

#endif
