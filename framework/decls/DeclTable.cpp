// Lookup tables: "snap", "clamp" and braced blocks of comma-separated numbers.
#include "framework/decls/DeclTable.h"

#include <cmath>

#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "framework/decls/DeclLocal.h"

// Reads a table's text into one list of floats and looks values up in it by a fractional index.
// Parse appends a copy of the first number, and TableLookup counts on that extra entry for its
// length and its interpolation. The clamp and snap flags set by the text choose how an index
// outside the range or between two entries is treated.
const char* vxDeclTable::DefaultDefinition() const { return "{ { 0 } }"; }

bool vxDeclTable::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(DECL_LEXER_FLAGS);
    src.SkipUntilString("{");
    clamp = false;
    snap = false;
    values.Clear();

    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (vxStr::CompareNoCase(token.c_str(), "snap") == 0) {
            snap = true;
        } else if (vxStr::CompareNoCase(token.c_str(), "clamp") == 0) {
            clamp = true;
        } else if (token == "{") {
            // Several braced blocks add to the same list. Each number must be followed by a comma
            // or the closing brace; otherwise the parse fails.
            for (;;) {
                bool errorFlag = false;
                const float value = src.ParseFloat(&errorFlag);
                if (errorFlag) {
                    MakeDefault();
                    return false;
                }
                values.Append(value);
                const bool read = src.ReadToken(&token);
                if (read && token == "}") {
                    break;
                }
                if (!read || token != ",") {
                    src.Warning("expected comma or brace");
                    MakeDefault();
                    return false;
                }
            }
        } else {
            src.Warning("unknown token '%s'", token.c_str());
            MakeDefault();
            return false;
        }
    }
    if (values.Num() > 0) {
        // The numbers 1, 2, 3 are stored as 1, 2, 3, 1, which makes values[i + 1] valid at the
        // last number.
        values.Append(values[0]);
    }
    return true;
}

void vxDeclTable::FreeData() {
    clamp = false;
    snap = false;
    values.Clear();
}

size_t vxDeclTable::Size() const { return sizeof(vxDeclTable) + static_cast<size_t>(values.NumAllocated()) * 4; }

float vxDeclTable::TableLookup(float index) const {
    const int domain = values.Num() - 1;
    if (domain <= 1) {
        return 1.0f;
    }
    int i;
    float frac;
    if (clamp) {
        // Clamped, index 1 falls on the last number; wrapping, it falls one full period later. For
        // 0, 10, 20 an index of 0.5 gives 10 here and 15 when wrapping.
        const float scaled = index * static_cast<float>(domain - 1);
        if (scaled >= static_cast<float>(domain - 1)) {
            return values[domain - 1];
        }
        if (scaled <= 0.0f) {
            return values[0];
        }
        i = vxMath::FloatToIntSat(scaled);
        frac = scaled - static_cast<float>(i);
    } else {
        float scaled = index * static_cast<float>(domain);
        if (scaled < 0.0f) {
            // Lifts a negative position by whole periods: with 4 numbers, index -0.25 becomes -1,
            // then 3.
            scaled += static_cast<float>(domain) * std::ceil(-scaled / static_cast<float>(domain));
        }
        const float whole = std::floor(scaled);
        // fmod of a whole float is exact at any size; an infinite or NaN index lands on entry 0.
        const float wrapped = std::fmod(whole, static_cast<float>(domain));
        i = wrapped >= 0.0f && wrapped < static_cast<float>(domain) ? static_cast<int>(wrapped) : 0;
        frac = scaled - whole;
    }
    if (snap) {
        return values[i];
    }
    return values[i] * (1.0f - frac) + values[i + 1] * frac;
}
