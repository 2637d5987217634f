/*
 * Turns the text of an entity's keys into numbers and puts the caller's default in place of
 * unusable ones. Floats, vectors, angles and matrices are read by the base dictionary and then
 * tested for being finite; integers are parsed here, through CheckedInt and WholeNumber. The
 * getters with a range call the plain ones and add a bounds test. Their refusals all end in
 * Report, which shares one list of reported keys among them, so a key refused by one getter is
 * silent in the others. That list changes even though the getters are const.
 */
#include "game/entities/SpawnArgs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/GameServices.h"

namespace {

// Both ends are exact in double; a float would round the upper one up to 2147483648.
const double INT_LOWEST = -2147483648.0;
const double INT_HIGHEST = 2147483647.0;

// The test comes before the fraction is cut off, so 2147483647.5 is refused.
bool WithinInt(double value) { return std::isfinite(value) && value >= INT_LOWEST && value <= INT_HIGHEST; }

// Skips blanks and a sign as strtod does. The check is needed because strtod accepts hexadecimal:
// it would read "0x10" as 16, whatever the dictionary makes of it.
bool Hexadecimal(const char* text) {
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    if (*text == '-' || *text == '+') {
        text++;
    }
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

const char* const NOT_A_NUMBER = "not a number";

// What the warning calls an integer value WholeNumber refuses.
const char* IntProblem(const char* text) {
    // A number too large even for a double comes back infinite: "1e400" is called not a number,
    // while "1e30" is out of range.
    return std::isfinite(strtod(text, nullptr)) ? "out of range" : NOT_A_NUMBER;
}

const char* NumberDefault(const char* defaultString) { return defaultString ? defaultString : "0"; }

// One empty dictionary for all entities, built on first use. Asking it for a key takes the base
// getter's path for a missing key, so a default is parsed the same way in both cases.
const vxDict& NoPairs() {
    static const vxDict none;
    return none;
}

}  // namespace

// Goes through double so that exponents and fractions count; the cast cuts towards zero, so "12.9"
// gives 12 and "-12.9" gives -12. On false, out is not written and the caller must fill it.
bool vxSpawnArgs::WholeNumber(const char* text, int& out) {
    char* end = nullptr;
    const double value = strtod(text, &end);
    if (end == text || Hexadecimal(text)) {
        out = IntValue(text);
        return true;
    }
    if (!WithinInt(value)) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

void vxSpawnArgs::Report(const char* key, const char* value, const char* why, const char* used) const {
    // Only the key is compared, ignoring case: a later bad value of the same key, or another
    // reason, gives no second warning.
    for (int i = 0; i < reportedKeys.Num(); i++) {
        if (vxStr::CompareNoCase(reportedKeys[i].c_str(), key) == 0) {
            return;
        }
    }
    reportedKeys.Append(vxStr(key));
    // Falls back to the "name" key and then to "classname", so a warning raised before the owner
    // has its name can still say which entity it means.
    const char* entity =
        ownerName && ownerName->Length() ? ownerName->c_str() : GetString("name", GetString("classname"));
    gameLocal->PrintWarning("entity '%s': \"%s\" \"%s\" is %s; %s is used", entity, key, value, why, used);
}

bool vxSpawnArgs::Finite(const float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

void vxSpawnArgs::ReportNotANumber(const char* key, const char* used) const {
    Report(key, GetString(key), NOT_A_NUMBER, used);
}

// Called only after the base getter found the pair. One bad component refuses the whole value: "0
// nan 0" is replaced entirely, not just in the middle.
bool vxSpawnArgs::Refused(const char* key, const float* values, int count) const {
    if (Finite(values, count)) {
        return false;
    }
    ReportNotANumber(key, "the default");
    return true;
}

// A missing key takes the default silently; a refused one takes it with a warning. Both answer
// false, and out is set on every path.
bool vxSpawnArgs::CheckedInt(const char* key, const vxKeyValue* kv, const char* defaultString, const char* used,
                             int& out) const {
    if (kv && WholeNumber(kv->GetValue().c_str(), out)) {
        return true;
    }
    if (kv) {
        Report(key, kv->GetValue().c_str(), IntProblem(kv->GetValue().c_str()), used);
    }
    out = IntValue(NumberDefault(defaultString));
    return false;
}

// A refused value reads as the default does when the key is missing, which is what the
// dictionary's getters give on a dictionary without pairs (and answer false).
bool vxSpawnArgs::GetFloat(const char* key, const char* defaultString, float& out) const {
    // The vxDict:: is essential, as the plain name would call this method again. When the key is
    // missing, out already holds the default.
    const bool found = vxDict::GetFloat(key, defaultString, out);
    if (found && Refused(key, &out, 1)) {
        return NoPairs().GetFloat(key, defaultString, out);
    }
    return found;
}

float vxSpawnArgs::GetFloat(const char* key, const char* defaultString) const {
    return GetFloat(vxDictKey(key), defaultString);
}

float vxSpawnArgs::GetFloat(const vxDictKey& key, const char* defaultString) const {
    const float value = vxDict::GetFloat(key, defaultString);
    if (std::isfinite(value)) {
        return value;
    }
    // Only a value of the key's can be unusable: the defaults are the code's.
    ReportNotANumber(key.Text(), NumberDefault(defaultString));
    return FloatValue(NumberDefault(defaultString));
}

bool vxSpawnArgs::GetInt(const char* key, const char* defaultString, int& out) const {
    return CheckedInt(key, FindKey(key), defaultString, "the default", out);
}

int vxSpawnArgs::GetInt(const char* key, const char* defaultString) const {
    int value;
    // The answer can be ignored, since value is set either way.
    CheckedInt(key, FindKey(key), defaultString, NumberDefault(defaultString), value);
    return value;
}

int vxSpawnArgs::GetInt(const vxDictKey& key, const char* defaultString) const {
    int value;
    CheckedInt(key.Text(), FindKey(key), defaultString, NumberDefault(defaultString), value);
    return value;
}

bool vxSpawnArgs::GetFloatWithin(const char* key, const char* defaultString, float lowest, float highest,
                                 float& out) const {
    const bool found = GetFloat(key, defaultString, out);
    // A value that GetFloat refused comes back as not found, so it is not judged twice. The bounds
    // are inclusive, and the default itself is not held to them.
    if (found && !(out >= lowest && out <= highest)) {
        Report(key, GetString(key), "out of range", "the default");
        return NoPairs().GetFloat(key, defaultString, out);
    }
    return found;
}

float vxSpawnArgs::GetFloatWithin(const char* key, const char* defaultString, float lowest, float highest) const {
    const float value = GetFloat(key, defaultString);
    // There is no found flag here, so FindKey tells a default from a key's value. With a default
    // of "0" and a range of 1 to 10, a missing key gives 0 without a word, and a key of "20" gives
    // 0 with a warning.
    if ((value >= lowest && value <= highest) || !FindKey(key)) {
        return value;
    }
    Report(key, GetString(key), "out of range", NumberDefault(defaultString));
    return FloatValue(NumberDefault(defaultString));
}

bool vxSpawnArgs::GetIntWithin(const char* key, const char* defaultString, int lowest, int highest, int& out) const {
    const bool found = GetInt(key, defaultString, out);
    // The same rule as for floats: only a value the key supplied is measured against the range.
    if (found && (out < lowest || out > highest)) {
        Report(key, GetString(key), "out of range", "the default");
        out = IntValue(NumberDefault(defaultString));
        return false;
    }
    return found;
}

int vxSpawnArgs::GetIntWithin(const char* key, const char* defaultString, int lowest, int highest) const {
    const int value = GetInt(key, defaultString);
    if ((value >= lowest && value <= highest) || !FindKey(key)) {
        return value;
    }
    Report(key, GetString(key), "out of range", NumberDefault(defaultString));
    return IntValue(NumberDefault(defaultString));
}

bool vxSpawnArgs::GetAngles(const char* key, const char* defaultString, vxAngles& out) const {
    const bool found = vxDict::GetAngles(key, defaultString, out);
    // Copied into an array because Refused takes its components as consecutive floats.
    const float values[3] = {out.pitch, out.yaw, out.roll};
    if (found && Refused(key, values, 3)) {
        return NoPairs().GetAngles(key, defaultString, out);
    }
    return found;
}

bool vxSpawnArgs::GetVector(const char* key, const char* defaultString, vxVec3& out) const {
    const bool found = vxDict::GetVector(key, defaultString, out);
    if (found && Refused(key, out.ToFloatPtr(), 3)) {
        return NoPairs().GetVector(key, defaultString, out);
    }
    return found;
}

bool vxSpawnArgs::GetVec2(const char* key, const char* defaultString, vxVec2& out) const {
    const bool found = vxDict::GetVec2(key, defaultString, out);
    if (found && Refused(key, out.ToFloatPtr(), 2)) {
        return NoPairs().GetVec2(key, defaultString, out);
    }
    return found;
}

bool vxSpawnArgs::GetVec4(const char* key, const char* defaultString, vxVec4& out) const {
    const bool found = vxDict::GetVec4(key, defaultString, out);
    if (found && Refused(key, out.ToFloatPtr(), 4)) {
        return NoPairs().GetVec4(key, defaultString, out);
    }
    return found;
}

bool vxSpawnArgs::GetMatrix(const char* key, const char* defaultString, vxMat3& out) const {
    const bool found = vxDict::GetMatrix(key, defaultString, out);
    // The count must match the type's components, here three rows of three; a smaller one would
    // let a bad element through.
    if (found && Refused(key, out.ToFloatPtr(), 9)) {
        return NoPairs().GetMatrix(key, defaultString, out);
    }
    return found;
}
