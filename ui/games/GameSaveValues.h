// The save-game values of the arcade games: little-endian on every host, and each read tells
// whether the whole value was there.
#pragma once

#include "framework/files/File.h"

// Wraps vxFile's typed reads and writes so that callers can chain them: the argument's type picks
// the int or float form, and a read succeeds only on a full 4 bytes, or 1 for a bool.
inline void PutValue(vxFile* file, int value) { file->WriteInt(value); }
inline void PutValue(vxFile* file, float value) { file->WriteFloat(value); }
inline bool GetValue(vxFile* file, int& value) { return file->ReadInt(value) == 4; }
inline bool GetValue(vxFile* file, float& value) { return file->ReadFloat(value) == 4; }

inline void PutBool(vxFile* file, bool value) { file->WriteBool(value); }
inline bool GetBool(vxFile* file, bool& value) { return file->ReadBool(value) == 1; }

inline void PutFloats(vxFile* file, const float* values, int count) {
    for (int i = 0; i < count; i++) {
        file->WriteFloat(values[i]);
    }
}
// The count is not stored, so the caller must know it. On a short read the values before the
// failing one are already replaced; a count of 0 succeeds.
inline bool GetFloats(vxFile* file, float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (file->ReadFloat(values[i]) != 4) {
            return false;
        }
    }
    return true;
}
inline bool GetInts(vxFile* file, int* values, int count) {
    for (int i = 0; i < count; i++) {
        if (file->ReadInt(values[i]) != 4) {
            return false;
        }
    }
    return true;
}
