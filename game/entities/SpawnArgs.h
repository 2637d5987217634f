// vxSpawnArgs, an entity's spawn arguments: a dictionary whose number getters refuse what no
// entity can use. A float that is not finite, or an integer beyond what an int holds, reads as
// the caller's default, as if the key were absent (the getters that answer whether the key
// exists answer false), with one warning naming the entity and the key. Without it a "height"
// of nan put a platform at a NaN place and a "maxhealth" of 1e30 read as 1, and neither state
// could be saved and loaded back. Integer keys read the whole number, so "1e3" is 1000, not 1.
// A huge finite float is left to its reader, for which it may mean "for good" (a trigger's
// wait); a reader that needs a bound checks its own. Other dictionaries, and this one passed
// on as a plain vxDict, read as they always did.
#ifndef VX_GAME_ENTITIES_SPAWNARGS_H
#define VX_GAME_ENTITIES_SPAWNARGS_H

#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxSpawnArgs : public vxDict {
public:
    // The owner's name, read when a warning names the entity.
    explicit vxSpawnArgs(const vxStr* ownerName) : ownerName(ownerName) {}
    vxSpawnArgs(const vxSpawnArgs&) = delete;
    // The pairs only: the owner stays.
    vxSpawnArgs& operator=(const vxSpawnArgs& other) {
        vxDict::operator=(other);
        return *this;
    }
    vxSpawnArgs& operator=(const vxDict& other) {
        vxDict::operator=(other);
        return *this;
    }

    bool GetFloat(const char* key, const char* defaultString, float& out) const;
    bool GetInt(const char* key, const char* defaultString, int& out) const;
    bool GetAngles(const char* key, const char* defaultString, vxAngles& out) const;
    bool GetVector(const char* key, const char* defaultString, vxVec3& out) const;
    bool GetVec2(const char* key, const char* defaultString, vxVec2& out) const;
    bool GetVec4(const char* key, const char* defaultString, vxVec4& out) const;
    bool GetMatrix(const char* key, const char* defaultString, vxMat3& out) const;
    float GetFloat(const char* key, const char* defaultString = "0") const;
    int GetInt(const char* key, const char* defaultString = "0") const;
    float GetFloat(const vxDictKey& key, const char* defaultString = "0") const;
    int GetInt(const vxDictKey& key, const char* defaultString = "0") const;
    // A number its reader can use only within [lowest, highest] (a positive mass, a positive
    // frequency, a level count of at least 1): a value outside, or not finite, reads as the
    // default with the one warning, as above.
    bool GetFloatWithin(const char* key, const char* defaultString, float lowest, float highest, float& out) const;
    float GetFloatWithin(const char* key, const char* defaultString, float lowest, float highest) const;
    bool GetIntWithin(const char* key, const char* defaultString, int lowest, int highest, int& out) const;
    int GetIntWithin(const char* key, const char* defaultString, int lowest, int highest) const;
    // The string and bool getters are the dictionary's.
    using vxDict::GetBool;
    using vxDict::GetString;

    // The whole number of the text, false when it is not finite or beyond an int; a text that
    // does not start with a number, or is hexadecimal, reads as the dictionary reads it.
    static bool WholeNumber(const char* text, int& out);

private:
    const vxStr* ownerName;
    // The keys already reported, so that a key read every frame warns once.
    mutable vxList<vxStr> reportedKeys;

    static bool Finite(const float* values, int count);
    // Each key is reported once.
    void Report(const char* key, const char* value, const char* why, const char* used) const;
    void ReportNotANumber(const char* key, const char* used) const;
    // True, after the warning, when a component of the key's value is not finite.
    bool Refused(const char* key, const float* values, int count) const;
    // The pair's whole number; else the default's, with a warning naming what is used when the
    // pair's value is refused, and false.
    bool CheckedInt(const char* key, const vxKeyValue* kv, const char* defaultString, const char* used, int& out) const;
};

#endif
