// libFuzzer target for the gamma text written into fragment programs: the input is a program
// file, cut at its "!!ARBfp" marker and first "END" as the loader cuts it. The rewriting keeps
// every byte of the program body, adds exactly the declaration line and the closing text, and
// reads nothing outside the text (the address sanitizer sees the look-back of OUTPUT lines).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "renderer/backend/ARBProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const size_t start = file.find("!!ARBfp");
    if (start == std::string::npos) {
        return 0;
    }
    const size_t end = file.find("END", start);
    if (end == std::string::npos) {
        return 0;
    }
    const std::string text = file.substr(start, end + 3 - start);
    const std::string out = R_GammaCorrectFragmentProgram(text);
    if (out.size() != text.size() - 3 + 61 + 310) {
        abort();
    }
    if (out.compare(0, 7, "!!ARBfp") != 0 || out.find("TEMP quolm3tmpres;") == std::string::npos) {
        abort();
    }
    return 0;
}
