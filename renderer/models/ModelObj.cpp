// The OBJ text reader: positions, texture coordinates, normals, faces of three or more corners in
// four forms (fanned into triangles), objects and groups, an object per material, and the
// "#parm" scale and axis swap for positions. Malformed text is refused with a warning naming the
// file and line; the caller then makes the default model.
#include "renderer/models/ModelObj.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "framework/Common.h"
#include "framework/files/FileSystem.h"

vxObjModel::~vxObjModel() {
    for (int i = 0; i < objects.Num(); i++) {
        delete objects[i];
    }
}

namespace {

// A token or a rest-of-line: a byte range of the text.
struct objSpan_t {
    const char* start;
    int length;

    bool Is(const char* word) const {
        return static_cast<int>(strlen(word)) == length && memcmp(start, word, length) == 0;
    }
    bool IsNoCase(const char* word) const {
        return static_cast<int>(strlen(word)) == length && vxStr::CompareNoCaseN(start, word, length) == 0;
    }
};

// One face corner: "v", "v/t", "v//n" or "v/t/n", each number a signed decimal (saturated to
// the int range).
struct objCorner_t {
    int numbers[3];  // position, texture, normal
    bool hasTexture;
    bool hasNormal;
};

// Appends with the storage doubled when full: the pools of a large file grow to millions of
// entries, which growing by a fixed step would copy over and over.
template <class T>
void AppendDoubling(vxList<T>& list, const T& element) {
    if (list.Num() == list.NumAllocated()) {
        list.Resize(list.NumAllocated() < 16 ? 16 : list.NumAllocated() * 2);
    }
    list.Append(element);
}

// Copies a span into a bounded, terminated buffer for messages and number conversion.
void SpanText(const objSpan_t& span, char* out, int size) {
    int n = span.length < size - 1 ? span.length : size - 1;
    memcpy(out, span.start, n);
    out[n] = '\0';
}

class vxObjParser {
public:
    vxObjParser(const char* fileName, const char* text, int length)
        : fileName(fileName), p(text), end(text + length), line(1) {}

    vxObjModel* Parse();

private:
    const char* fileName;
    const char* p;
    const char* end;
    int line;
    bool failed = false;

    vxList<vxVec3> positionPool{16};
    vxList<vxVec2> texCoordPool{16};
    vxList<vxVec3> normalPool{16};
    vxObjObject current;
    vxStr materialName;
    float scale = 1.0f;
    bool transposeVertex = false;

    static bool IsBlank(char c) { return static_cast<unsigned char>(c) < 33 && c != '\n'; }

    bool NextToken(objSpan_t& token);
    bool NextTokenOnLine(objSpan_t& token);
    objSpan_t RestOfLine(char* buffer, int size);
    void SkipRestOfLine();
    bool ReadFloat(float& value);
    bool ReadFloatsOnLine(float* values, int count);
    void Fail(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);

    void ParseComment();
    bool ParseFace();
    bool AppendCorner(const objCorner_t& corner);
    bool ResolveIndex(int number, int poolSize, int& index);
    void CloseObject(vxObjModel* model);
};

void vxObjParser::Fail(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->Warning("file %s, line %d: %s", fileName, line, text);
    failed = true;
}

// Any run of bytes above 32 is a token; line ends are counted on the way.
bool vxObjParser::NextToken(objSpan_t& token) {
    while (p < end && static_cast<unsigned char>(*p) < 33) {
        if (*p == '\n') {
            line++;
        }
        p++;
    }
    if (p >= end) {
        return false;
    }
    token.start = p;
    while (p < end && static_cast<unsigned char>(*p) >= 33) {
        p++;
    }
    token.length = static_cast<int>(p - token.start);
    return true;
}

bool vxObjParser::NextTokenOnLine(objSpan_t& token) {
    while (p < end && IsBlank(*p)) {
        p++;
    }
    if (p >= end || *p == '\n') {
        return false;
    }
    return NextToken(token);
}

// The rest of the line with control bytes turned into blanks and both ends stripped; the line
// end itself is left for the next token read to count.
objSpan_t vxObjParser::RestOfLine(char* buffer, int size) {
    while (p < end && IsBlank(*p)) {
        p++;
    }
    int n = 0;
    while (p < end && *p != '\n') {
        if (n < size - 1) {
            buffer[n++] = static_cast<unsigned char>(*p) < 33 ? ' ' : *p;
        }
        p++;
    }
    while (n > 0 && buffer[n - 1] == ' ') {
        n--;
    }
    buffer[n] = '\0';
    return objSpan_t{buffer, n};
}

void vxObjParser::SkipRestOfLine() {
    while (p < end && *p != '\n') {
        p++;
    }
}

bool vxObjParser::ReadFloat(float& value) {
    objSpan_t token;
    if (!NextTokenOnLine(token)) {
        return false;
    }
    char text[64];
    if (token.length >= static_cast<int>(sizeof(text))) {
        return false;
    }
    SpanText(token, text, sizeof(text));
    char* stop = nullptr;
    errno = 0;
    float f = strtof(text, &stop);
    // Only finite numbers: an infinity would poison the bounds that welding grids are made of.
    if (stop != text + token.length || !std::isfinite(f)) {
        return false;
    }
    value = f;
    return true;
}

bool vxObjParser::ReadFloatsOnLine(float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!ReadFloat(values[i])) {
            Fail("bad number on line %d", line);
            return false;
        }
    }
    return true;
}

void vxObjParser::ParseComment() {
    objSpan_t token;
    if (!NextTokenOnLine(token)) {
        return;
    }
    objSpan_t setting;
    if (token.IsNoCase("parm") && NextTokenOnLine(setting)) {
        if (setting.IsNoCase("scale")) {
            float value;
            if (ReadFloat(value)) {
                scale = value;
            }
        } else if (setting.IsNoCase("transpose_vertex")) {
            transposeVertex = true;
        }
    }
    SkipRestOfLine();
}

bool ReadCornerNumber(const char*& s, const char* end, int& value) {
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) {
        negative = *s == '-';
        s++;
    }
    if (s >= end || *s < '0' || *s > '9') {
        return false;
    }
    long long magnitude = 0;
    while (s < end && *s >= '0' && *s <= '9') {
        if (magnitude < 0x7fffffffLL) {
            magnitude = magnitude * 10 + (*s - '0');
        }
        s++;
    }
    if (magnitude > 0x7fffffffLL) {
        magnitude = 0x7fffffffLL;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// False when the token is none of the four corner forms.
bool ParseCorner(const objSpan_t& token, objCorner_t& corner) {
    const char* s = token.start;
    const char* end = token.start + token.length;
    corner.hasTexture = false;
    corner.hasNormal = false;
    if (!ReadCornerNumber(s, end, corner.numbers[0])) {
        return false;
    }
    if (s < end && *s == '/') {
        s++;
        if (s < end && *s != '/') {
            if (!ReadCornerNumber(s, end, corner.numbers[1])) {
                return false;
            }
            corner.hasTexture = true;
        }
        if (s < end && *s == '/') {
            s++;
            if (!ReadCornerNumber(s, end, corner.numbers[2])) {
                return false;
            }
            corner.hasNormal = true;
        }
        if (!corner.hasTexture && !corner.hasNormal) {
            return false;  // "v/" alone
        }
    }
    return s == end;
}

// Face numbers count from 1; negative ones count back from the end of the pool.
bool vxObjParser::ResolveIndex(int number, int poolSize, int& index) {
    if (number > 0 && number <= poolSize) {
        index = number - 1;
        return true;
    }
    if (number < 0 && -static_cast<long long>(number) <= poolSize) {
        index = poolSize + number;
        return true;
    }
    Fail("face number %d is outside the %d entries given so far", number, poolSize);
    return false;
}

// A face of any number of corners, all written in the same form, is fanned out from its first
// corner into triangles (0, i, i + 1). Corners are read as tokens, so a line of any length is
// read whole; a "#" token ends the face.
bool vxObjParser::ParseFace() {
    const int faceLine = line;
    objCorner_t first;
    objCorner_t previous;
    int numCorners = 0;
    objSpan_t token;
    while (NextTokenOnLine(token)) {
        if (token.start[0] == '#') {
            SkipRestOfLine();
            break;
        }
        objCorner_t corner;
        if (!ParseCorner(token, corner) ||
            (numCorners > 0 && (corner.hasTexture != first.hasTexture || corner.hasNormal != first.hasNormal))) {
            Fail("Failed to parse face line in line %d", faceLine);
            return false;
        }
        if (numCorners == 0) {
            first = corner;
        } else if (numCorners >= 2) {
            if (!AppendCorner(first) || !AppendCorner(previous) || !AppendCorner(corner)) {
                return false;
            }
        }
        previous = corner;
        numCorners++;
    }
    if (numCorners < 3) {
        Fail("Failed to parse face line in line %d", faceLine);
        return false;
    }
    return true;
}

bool vxObjParser::AppendCorner(const objCorner_t& corner) {
    int v;
    if (!ResolveIndex(corner.numbers[0], positionPool.Num(), v)) {
        return false;
    }
    vxVec3 normal(0.0f, 0.0f, 0.0f);
    vxVec2 texCoord(0.0f, 0.0f);
    if (corner.hasTexture) {
        int t;
        if (!ResolveIndex(corner.numbers[1], texCoordPool.Num(), t)) {
            return false;
        }
        texCoord = texCoordPool[t];
    }
    if (corner.hasNormal) {
        int n;
        if (!ResolveIndex(corner.numbers[2], normalPool.Num(), n)) {
            return false;
        }
        normal = normalPool[n];
    }
    AppendDoubling(current.vertexes, positionPool[v]);
    AppendDoubling(current.texcoords, texCoord);
    AppendDoubling(current.normals, normal);
    AppendDoubling(current.indexes, current.indexes.Num());
    return true;
}

void vxObjParser::CloseObject(vxObjModel* model) {
    if (current.vertexes.Num() == 0) {
        return;
    }
    vxObjObject* object = new vxObjObject;
    object->material = materialName;
    object->vertexes = current.vertexes;
    object->texcoords = current.texcoords;
    object->normals = current.normals;
    object->indexes = current.indexes;
    current.vertexes.Clear();
    current.texcoords.Clear();
    current.normals.Clear();
    current.indexes.Clear();
    model->objects.Append(object);
}

vxObjModel* vxObjParser::Parse() {
    vxObjModel* model = new vxObjModel;
    objSpan_t token;
    char buffer[1024];
    while (!failed && NextToken(token)) {
        if (token.Is("v")) {
            float v[3];
            if (ReadFloatsOnLine(v, 3)) {
                vxVec3 position = transposeVertex ? vxVec3(v[0], -v[2], v[1]) : vxVec3(v[0], v[1], v[2]);
                if (scale != 1.0f) {
                    position *= scale;
                }
                AppendDoubling(positionPool, position);
            }
        } else if (token.Is("vt")) {
            float st[2];
            if (ReadFloatsOnLine(st, 2)) {
                AppendDoubling(texCoordPool, vxVec2(st[0], 1.0f - st[1]));
                SkipRestOfLine();
            }
        } else if (token.Is("#")) {
            ParseComment();
        } else if (token.Is("mtllib") || token.Is("s") || token.Is("l")) {
            SkipRestOfLine();
        } else if (token.Is("o")) {
            SkipRestOfLine();
            CloseObject(model);
            positionPool.Clear();
            texCoordPool.Clear();
            normalPool.Clear();
        } else if (token.Is("g")) {
            SkipRestOfLine();
            CloseObject(model);
        } else if (token.Is("usemtl")) {
            // Faces already read keep the material they were read under: a change of material
            // closes the object, so every material gets a surface of its own.
            const char* name = RestOfLine(buffer, sizeof(buffer)).start;
            if (materialName != name) {
                CloseObject(model);
                materialName = name;
            }
        } else if (token.Is("vn")) {
            float n[3];
            if (ReadFloatsOnLine(n, 3)) {
                AppendDoubling(normalPool, vxVec3(n[0], n[1], n[2]));
            }
        } else if (token.Is("f")) {
            ParseFace();
        } else {
            char text[64];
            SpanText(token, text, sizeof(text));
            Fail("vxRenderModelStatic::ParseOBJ: Unknown or unexpected token %s in line %d", text, line);
        }
    }
    if (failed) {
        delete model;
        return nullptr;
    }
    CloseObject(model);
    return model;
}

}  // namespace

vxObjModel* ParseOBJ(const char* fileName, const char* text, int length) {
    vxObjParser parser(fileName, text, length > 0 ? length : 0);
    return parser.Parse();
}

vxObjModel* LoadOBJRecord(const char* fileName) {
    void* buffer = nullptr;
    int timestamp = 0;
    int length = fileSystem->ReadFile(fileName, &buffer, &timestamp);
    if (length < 1 || !buffer) {
        if (buffer) {
            fileSystem->FreeFile(buffer);
        }
        return nullptr;
    }
    vxObjModel* model = ParseOBJ(fileName, static_cast<const char*>(buffer), length);
    fileSystem->FreeFile(buffer);
    if (model) {
        model->timestamp = timestamp;
    }
    return model;
}
