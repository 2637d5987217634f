// libFuzzer target for the console history reader: the input is "consolehistory.dat". What
// was read is saved and read again; the second save must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/ConsoleLocal.h"
#include "fuzz/FrameworkFuzzSupport.h"

namespace {
vxFuzzFiles files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files.files["consolehistory.dat"].assign(reinterpret_cast<const char*>(data), size);
    vxConsoleLocal first;
    first.LoadHistory();
    first.SaveHistory();
    const std::string saved = files.files["consolehistory.dat"];
    vxConsoleLocal second;
    second.LoadHistory();
    second.SaveHistory();
    if (files.files["consolehistory.dat"] != saved)
        abort();
    testCommon.Reset();
    return 0;
}
