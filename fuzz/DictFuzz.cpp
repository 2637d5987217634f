// libFuzzer target for the stored dictionary reader: arbitrary bytes read as a dictionary
// file, written back and read again; the second reading must give the same pairs.
#include <cstdint>
#include <cstdlib>

#include "core/lib/Dict.h"
#include "framework/files/File.h"
#include "fuzz/FrameworkFuzzSupport.h"

namespace {
vxFuzzFiles files;
}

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
    dict.WriteToFileHandle(&stored);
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
