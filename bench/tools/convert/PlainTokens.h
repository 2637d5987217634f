// The peer of the converters' text readers in the benchmarks: white space, "//" comments,
// quoted strings, words and numbers read with strtol and strtof, keywords compared; no checks
// beyond what it needs to walk. And its walk of an md5mesh sub-mesh, which both versions share.
#ifndef VX_BENCH_TOOLS_CONVERT_PLAINTOKENS_H
#define VX_BENCH_TOOLS_CONVERT_PLAINTOKENS_H

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "renderer/models/MD5Converted.h"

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
    // n numbers, in parentheses or bare.
    void Vector(bool parenthesised, int n, float* out) {
        if (parenthesised) {
            Floats(n, out);
            return;
        }
        for (int i = 0; i < n; i++) {
            out[i] = Float();
        }
    }

private:
    const char* p;
};

// A sub-mesh from its shader to its closing brace, into the converters' records: version 10
// writes its vectors in parentheses, version 6 bare. False when it does not close.
inline bool ParsePlainSubMesh(vxPlainTokens& t, bool parenthesised, vxStr& shader, vxList<vxMd5ConvertVert>& verts,
                              vxList<vxMd5ConvertTri>& tris, vxList<vxMd5ConvertWeight>& weights) {
    t.Word("shader");
    t.Quoted(shader);
    t.Word("numverts");
    verts.SetNum(t.Int());
    for (int v = 0; v < verts.Num(); v++) {
        t.Word("vert");
        t.Int();
        t.Vector(parenthesised, 2, verts[v].texCoord.ToFloatPtr());
        verts[v].firstWeight = t.Int();
        verts[v].numWeights = t.Int();
    }
    t.Word("numtris");
    tris.SetNum(t.Int());
    for (int i = 0; i < tris.Num(); i++) {
        t.Word("tri");
        t.Int();
        for (int k = 0; k < 3; k++) {
            tris[i].indexes[k] = t.Int();
        }
    }
    t.Word("numweights");
    weights.SetNum(t.Int());
    for (int w = 0; w < weights.Num(); w++) {
        t.Word("weight");
        t.Int();
        weights[w].joint = t.Int();
        weights[w].bias = t.Float();
        t.Vector(parenthesised, 3, weights[w].offset.ToFloatPtr());
    }
    return t.Word("}");
}

#endif
