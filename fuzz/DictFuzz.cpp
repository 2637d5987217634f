// libFuzzer target for the stored dictionary reader: arbitrary bytes read as a dictionary
// file, written back and read again; the second reading must give the same pairs. The reader
// takes texts of up to 1023 bytes while the writer refuses those over 1022, so such a text may
// be refused on writing, and only such a text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "framework/files/File.h"
#include "fuzz/FrameworkFuzzSupport.h"

namespace {
vxFuzzFiles files;

// Whether the writer may refuse the dictionary: a key or value too long to store.
bool HoldsUnstorableText(const vxDict& dict) {
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        if (dict.GetKeyVal(i)->GetKey().Length() >= 1023 || dict.GetKeyVal(i)->GetValue().Length() >= 1023) {
            return true;
        }
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxFile_Memory input("fuzz", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxDict dict;
    try {
        dict.ReadFromFileHandle(&input);
    } catch (const vxTestError&) {
        testCommon.Reset();
        return 0;
    }
    vxFile_Memory stored("stored");
    try {
        dict.WriteToFileHandle(&stored);
    } catch (const vxTestError&) {
        if (!HoldsUnstorableText(dict) || testCommon.errors.empty() ||
            testCommon.errors.back() != "vxDict::WriteToFileHandle: bad string") {
            abort();
        }
        testCommon.Reset();
        return 0;
    }
    stored.MakeReadOnly();
    vxDict again;
    again.ReadFromFileHandle(&stored);
    if (again.GetNumKeyVals() != dict.GetNumKeyVals())
        abort();
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        if (vxStr::Compare(dict.GetKeyVal(i)->GetValue().c_str(),
                           again.GetString(dict.GetKeyVal(i)->GetKey().c_str())) != 0) {
            abort();
        }
    }
    testCommon.Reset();
    return 0;
}
