// The peer of the converters' text readers in the benchmarks: white space, "//" comments,
// quoted strings, words and numbers read with strtol and strtof, keywords compared; no checks
// beyond what it needs to walk.
#ifndef VX_BENCH_TOOLS_CONVERT_PLAINTOKENS_H
#define VX_BENCH_TOOLS_CONVERT_PLAINTOKENS_H

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/lib/Str.h"

class vxPlainTokens {
public:
    explicit vxPlainTokens(const char* text) : p(text) {}

    void Space() {
        for (;;) {
            while (*p && isspace(static_cast<unsigned char>(*p))) {
                p++;
            }
            if (p[0] == '/' && p[1] == '/') {
                while (*p && *p != '\n') {
                    p++;
                }
                continue;
            }
            return;
        }
    }
    // A word or punctuation; false when it is not the expected one.
    bool Word(const char* word) {
        Space();
        const size_t n = strlen(word);
        if (strncmp(p, word, n) != 0) {
            return false;
        }
        p += n;
        return true;
    }
    void Quoted(vxStr& out) {
        Space();
        if (*p != '"') {
            return;
        }
        const char* start = ++p;
        while (*p && *p != '"') {
            p++;
        }
        out.Append(start, static_cast<int>(p - start));
        if (*p) {
            p++;
        }
    }
    int Int() {
        char* end;
        const long v = strtol(p, &end, 10);
        p = end;
        return static_cast<int>(v);
    }
    float Float() {
        char* end;
        const float v = strtof(p, &end);
        p = end;
        return v;
    }
    void Floats(int n, float* out) {
        Word("(");
        for (int i = 0; i < n; i++) {
            out[i] = Float();
        }
        Word(")");
    }

private:
    const char* p;
};

#endif
