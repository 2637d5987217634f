// libFuzzer target for the JSON reader, writer and path lookup: arbitrary text is read into a
// tree, from memory or through a lexer; a tree that was read is queried, walked by a path made
// of the text's own bytes, printed in both layouts and read back, which must succeed. Errors
// that end a read are the engine's error path and are caught; anything else (a crash, a hang,
// a leak, undefined behaviour, a printed tree that does not read back) is a finding.
//
// The first byte chooses the reading by its low two bits (a capital letter in the corpus):
// 0 and 1 read from memory, 2 through a lexer with no flags, 3 through a lexer whose errors
// return, so every enclosing reader reports too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/lib/Lib.h"
#include "core/text/Json.h"
#include "core/text/Lexer.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;

namespace {

bool Start() {
    vxLib::common = &testCommon;
    vxLib::Init();
    // The path lookup prints on standard output; the fuzzer reports on standard error.
    if (!freopen("/dev/null", "w", stdout)) {
        return false;
    }
    return true;
}

bool Read(vxJSONValue& value, const char* text, int length, int mode) {
    if (mode < 2) {
        return vxJSONParser::ParseText(value, text, length);
    }
    vxLexer lexer(text, length, "fuzz", mode == 3 ? LEXER_NO_FATAL_ERRORS : 0);
    return vxJSONParser::Parse(value, lexer);
}

// Queries that must answer something sensible for any tree.
void Query(const vxJSONValue& value, const char* text, int length) {
    const vxList<vxStr> keys = value.Keys();
    for (int i = 0; i < keys.Num() && i < 8; i++) {
        value.Member(keys[i].c_str()).IsTrue();
    }
    value.At(-1).GetFloat();
    value.At(0).CharAt(-1);
    value.Indexes();
    // A path from the last bytes of the text, with '.' and '/' as separators.
    const int pathLength = length < 12 ? length : 12;
    const std::string path(text + length - pathLength, static_cast<size_t>(pathLength));
    vxJSONValue* root = const_cast<vxJSONValue*>(&value);
    vxJSONValue::FindPath(root, path.c_str(), '.');
    vxJSONValue::FindPath(root, path.c_str(), '/');
}

// Whatever the writer prints must read back as a tree of the same shape.
void ReadBack(const vxJSONValue& value, int depth) {
    vxStr text;
    vxJSONWriter::Write(text, value, depth);
    vxJSONValue again;
    if (!vxJSONParser::ParseText(again, text.c_str(), text.Length())) {
        __builtin_trap();
    }
    if (again.GetType() != value.GetType() || again.Size() != value.Size()) {
        __builtin_trap();
    }
    again.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    if (size == 0 || size > (1 << 20)) {
        return 0;
    }
    const int mode = data[0] & 3;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    testCommon.Reset();
    vxJSONValue value;
    bool read = false;
    try {
        read = Read(value, text, length, mode);
    } catch (const vxTestError&) {
        // A drop error ends the read, as it ends the engine's current operation.
    }
    if (read) {
        Query(value, text, length);
        try {
            ReadBack(value, -1);
            ReadBack(value, 0);
        } catch (const vxTestError&) {
            __builtin_trap();
        }
    }
    value.Clear();
    testCommon.Reset();
    return 0;
}
