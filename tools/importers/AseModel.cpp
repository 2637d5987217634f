// The ASE scene reader. Sections are walked as nested braces; each section's handler sees every
// token of its block, nested blocks included, and reads the values that follow its keywords.
// A malformed text ends the parse with a message and no scene: one bad model never ends the
// map that loads it.
#include "tools/importers/AseModel.h"

#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/Heap.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"

namespace {

// Parses ASE text into a vxAseModel, with a handler for each kind of block. ParseAseText resets
// the shared state in ase, AseTopLevel picks out the top sections, and AseWalkBlock passes the
// words of a block to its handler, which reads the values after a keyword from the same cursor and
// starts nested walks. The current object, mesh, material, vertex and face in ase tell an inner
// handler where to store, so they must be set before its walk begins. AseError keeps the first
// message and marks the parse as failed, and ParseAseText then frees the model and returns null.
typedef void (*aseHandler_t)(const char* token);

// The number of pointers a full frame list grows by.
const int FRAME_STEP = 32;

void AseError(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);

// Only the first error is kept, as later ones are often its consequences. The call returns
// normally, so a caller that must not go on has to return by itself.
void AseError(const char* fmt, ...) {
    if (ase.failed) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    vsnprintf(ase.message, sizeof(ase.message), fmt, args);
    va_end(args);
    ase.failed = true;
}

void AseSkipValue() {
    aseWord_t word;
    AseScanWord(&word);
}

// The next token copied; an empty one at the end of the text.
const char* AseNextValue() {
    if (!ReadAseToken()) {
        ase.token[0] = '\0';
    }
    return ase.token;
}

// Matters where long has 64 bits; where it has 32, neither test can be true.
int AseLongToInt(long value) {
    if (value > 0x7fffffffL) {
        return 0x7fffffff;
    }
    if (value < -0x7fffffffL - 1) {
        return -0x7fffffff - 1;
    }
    return static_cast<int>(value);
}

bool AseIsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and at most 9 digits, read from *cursor, which is left at the first byte not
// read. The text ends in a NUL and words in a blank, so no bound is needed.
int AseShortInt(const char** cursor) {
    const char* c = *cursor;
    const bool negative = *c == '-';
    if (negative || *c == '+') {
        c++;
    }
    int value = 0;
    int digits = 0;
    // Nine digits reach 999999999 at most, which fits an int without an overflow check. A tenth
    // digit is left at the cursor, which is how AseInt notices a longer number.
    while (AseIsDigit(*c) && digits < 9) {
        value = value * 10 + (*c++ - '0');
        digits++;
    }
    *cursor = c;
    return negative ? -value : value;
}

// strtol's leading valid part, saturated to 32 bits; short numbers without the library call.
int AseInt() {
    const char* start;
    if (!AseWordStart(&start)) {
        return 0;
    }
    const char* c = start;
    const int value = AseShortInt(&c);
    // Too long for the quick path, so the whole word goes through strtol: 4294967295 comes out as
    // 0x7fffffff.
    if (AseIsDigit(*c)) {
        AseCopyWord(AseWordFrom(start));
        return AseLongToInt(strtol(ase.token, nullptr, 10));
    }
    if (AseIsBlank(*c)) {
        AseEndWordAt(c);
    } else {
        // The number ended inside its word: 12abc gives 12, and the word is still taken as a
        // whole.
        AseWordFrom(start);
    }
    return value;
}

// A plain decimal (an optional sign, digits and one point) read from *cursor up to the first
// byte that continues none of it. With at most 7 significant digits and 10 decimals, not counting
// the zeros that end it (they change nothing), it is the quotient of two floats that are exact,
// so one division rounds it as strtof does; false for any other, or for no digit at all.
bool AseShortDecimal(const char** cursor, float* result) {
    // Each power up to 10^10 is exact in a float, since 5^10 = 9765625 needs no more than 24 bits.
    // A mantissa of 7 digits, 9999999 at most, fits 24 bits too.
    static const float powersOfTen[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    static const uint32_t scales[8] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u};
    const char* c = *cursor;
    const bool negative = *c == '-';
    if (negative || *c == '+') {
        c++;
    }
    uint32_t mantissa = 0;
    int significant = 0;
    const char* digits = c;
    for (; AseIsDigit(*c); c++) {
        mantissa = mantissa * 10 + static_cast<uint32_t>(*c - '0');
        // Leading zeros are free, because the mantissa is still 0: 007 has one significant digit.
        significant += mantissa != 0 ? 1 : 0;
        if (significant > 7) {
            return false;
        }
    }
    bool sawDigit = c != digits;
    int decimals = 0;
    if (*c == '.') {
        c++;
        const char* fraction = c;
        // Zeros are held back until another digit proves that they matter. In 1.005 two zeros wait
        // when the 5 comes, so the mantissa becomes 1 * 1000 + 5 and the decimals 3, giving 1005 /
        // 1000. In 1.50 the last zero is never taken in, and the result is 15 / 10.
        int zeros = 0;  // fraction zeros not yet taken into the mantissa
        for (; AseIsDigit(*c); c++) {
            if (*c == '0') {
                zeros++;
                continue;
            }
            if (decimals + zeros + 1 > 10) {
                return false;
            }
            significant = mantissa != 0 ? significant + zeros + 1 : 1;
            if (significant > 7) {
                return false;
            }
            // Seven significant digits at most: a mantissa that is not 0 is scaled by 10^7 at most.
            const uint32_t digit = static_cast<uint32_t>(*c - '0');
            // With a mantissa of 0 there is nothing to scale, and zeros may be larger than the
            // scale table allows: 0.05 is simply 5 with 2 decimals.
            if (mantissa == 0) {
                mantissa = digit;
            } else {
                assert(zeros + 1 < 8);
                mantissa = mantissa * scales[zeros + 1] + digit;
            }
            decimals += zeros + 1;
            zeros = 0;
        }
        sawDigit = sawDigit || c != fraction;
    }
    if (!sawDigit) {
        return false;
    }
    const float value = static_cast<float>(mantissa) / powersOfTen[decimals];
    *result = negative ? -value : value;
    *cursor = c;
    return true;
}

float AseFloat() {
    const char* start;
    if (!AseWordStart(&start)) {
        return 0.0f;
    }
    const char* c = start;
    float value;
    // The quick value counts only if a blank follows at once, so 1e5 or 1.5abc goes the long way.
    // A word beyond the token capacity does too, because its copy would be cut and might read
    // differently.
    if (AseShortDecimal(&c, &value) && AseIsBlank(*c) && c - start <= ASE_TOKEN_CAPACITY) {
        AseEndWordAt(c);
        return value;
    }
    // Anything else is read from the word's copy, cut as a token is.
    AseCopyWord(AseWordFrom(start));
    const char* token = ase.token;
    if (AseShortDecimal(&token, &value) && *token == '\0') {
        return value;
    }
    // Takes exponents and long mantissas, but also words such as nan and inf, which is why the
    // handlers test their values with isfinite.
    return strtof(ase.token, nullptr);
}

// The first line end ('\n' or '\r') at or after p, or end.
const char* AseLineEnd(const char* p, const char* end) {
    if (p >= end) {
        return end;
    }
    const void* newline = memchr(p, '\n', static_cast<size_t>(end - p));
    const char* limit = newline ? static_cast<const char*>(newline) : end;
    // Searched only up to the newline found, so the earlier of the two wins: for "\r\n" it is the
    // '\r'.
    const void* cr = memchr(p, '\r', static_cast<size_t>(limit - p));
    return cr ? static_cast<const char*>(cr) : limit;
}

// The rest of the line after the blanks (line ends included) that lead it; the line end is
// consumed.
void AseRestOfLine(char* out, int outSize) {
    const char* end = ase.text + ase.length;
    const char* p = ase.position;
    while (p < end && AseIsBlank(*p)) {
        p++;
    }
    const char* stop = AseLineEnd(p, end);
    // Just one byte of the line end is consumed. After "\r\n" the '\n' is left over, and the next
    // read passes it as a blank.
    ase.position = stop < end ? stop + 1 : end;
    if (out) {
        const int length = static_cast<int>(stop - p);
        // A line too long for the buffer is cut to leave room for the terminating NUL, but the
        // cursor has passed all of it.
        const int n = length < outSize - 1 ? length : outSize - 1;
        memcpy(out, p, static_cast<size_t>(n));
        out[n] = '\0';
    }
}

void AseSkipRestOfLine() { AseRestOfLine(nullptr, 0); }

// Returns behind the brace that closes the first one opened. For "{ *A 1 { *B 2 } }" the depth
// runs 1, 2, 1, 0 and the handler gets *A, 1, *B and 2, except for values it reads itself. A
// handler that walks a nested block consumes both of its braces, so the depth here is not
// disturbed.
void AseWalkBlock(aseHandler_t handler) {
    int depth = 0;
    aseWord_t word;
    while (AseScanWord(&word)) {
        // Only a brace standing alone as a word counts; one inside a longer word is text.
        const bool single = word.end - word.begin == 1;
        if (single && *word.begin == '{') {
            depth++;
        } else if (single && *word.begin == '}') {
            if (--depth == 0) {
                return;
            }
            if (depth < 0) {
                AseError("Unexpected '}'");
                return;
            }
        } else if (handler) {
            // The handler is given ase.token itself, which its own reads may overwrite, so it has
            // to compare the keyword before it reads values.
            AseCopyWord(word);
            handler(ase.token);
        }
    }
}

void AseSkipBlock() { AseWalkBlock(nullptr); }

// A list's declared count must fit the text: no list entry is shorter than eight bytes.
bool AseCountFits(int count, const char* list) {
    // A text of 800 bytes allows 101 entries. Checked before allocation, so a wild count cannot
    // ask for a huge array.
    if (count < 0 || count > ase.length / 8 + 1) {
        AseError("%s: bad count %i", list, count);
        return false;
    }
    return true;
}

template <class T>
T* AseAllocArray(int count) {
    // An empty list still gets one element: a non-null pointer means that the list was met.
    // Cleared memory also leaves entries the file does not give at zero.
    return static_cast<T*>(Mem_ClearedAlloc(static_cast<int>(sizeof(T)) * (count > 0 ? count : 1)));
}

// x·row0 + y·row1 + z·row2 of the mesh's node transform, made unit length (zero stays zero).
vxVec3 AseTurnNormal(const vxAseMesh* mesh, float x, float y, float z) {
    // Row 3 of the transform takes no part, so a normal is turned but never shifted. The rows must
    // have been read before the normals are.
    vxVec3 n = mesh->transform[0] * x + mesh->transform[1] * y + mesh->transform[2] * z;
    const float length = n.Length();
    if (length > 0.0f) {
        n = n * (1.0f / length);
    }
    return n;
}

// ---- list entries ----

void AseVertexHandler(const char* token) {
    vxAseMesh* mesh = ase.currentMesh;
    if (strcmp(token, "*MESH_VERTEX")) {
        AseError("Unknown token '%s' while parsing MESH_VERTEX_LIST", token);
        return;
    }
    // The array has exactly the declared number of entries, so one more has to be refused before
    // it is stored.
    if (ase.currentVertex >= mesh->numVertexes) {
        AseError("ase.currentVertex >= pMesh->numVertexes");
        return;
    }
    // The entry's own number is read only to get past it: vertices are stored in the order they
    // come.
    AseInt();
    vxVec3& v = mesh->vertexes[ase.currentVertex++];
    // Separate statements, because each call moves the cursor and the order has to be x, y, z.
    v.x = AseFloat();
    v.y = AseFloat();
    v.z = AseFloat();
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        AseError("MESH_VERTEX %d is not finite", ase.currentVertex - 1);
    }
}

void AseTVertexHandler(const char* token) {
    vxAseMesh* mesh = ase.currentMesh;
    if (strcmp(token, "*MESH_TVERT")) {
        AseError("Unknown token '%s' while parsing MESH_TVERTLIST", token);
        return;
    }
    if (ase.currentVertex >= mesh->numTVertexes) {
        AseError("ase.currentVertex > pMesh->numTVertexes");
        return;
    }
    AseInt();
    vxVec2& t = mesh->tVertexes[ase.currentVertex++];
    t.x = AseFloat();
    // The vertical texture axis is flipped: 0.25 is stored as 0.75.
    t.y = 1.0f - AseFloat();
    // The third coordinate is not kept, but it has to be consumed or the walk would take it for a
    // keyword and fail.
    AseFloat();
    if (!std::isfinite(t.x) || !std::isfinite(t.y)) {
        AseError("MESH_TVERT %d is not finite", ase.currentVertex - 1);
    }
}

void AseCVertexHandler(const char* token) {
    vxAseMesh* mesh = ase.currentMesh;
    // Set by the first word in the list, so an empty list leaves the mesh without colours.
    mesh->hasVertexColors = true;
    if (strcmp(token, "*MESH_VERTCOL")) {
        AseError("Unknown token '%s' while parsing MESH_CVERTLIST", token);
        return;
    }
    if (ase.currentVertex >= mesh->numCVertexes) {
        AseError("ase.currentVertex > pMesh->numCVertexes");
        return;
    }
    AseInt();
    vxVec3& c = mesh->cVertexes[ase.currentVertex++];
    c.x = AseFloat();
    c.y = AseFloat();
    c.z = AseFloat();
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
        AseError("MESH_VERTCOL %d is not finite", ase.currentVertex - 1);
    }
}

// The file's corners A, B, C are stored as 0, 2, 1 in every face list.
const int storedCorner[3] = {0, 2, 1};

// Each face list starts again at face 0 and fills its own fields of the same array, so one limit
// holds for them all.
bool AseFaceFits(const char* list) {
    if (ase.currentFace >= ase.currentMesh->numFaces) {
        AseError("%s: more faces than MESH_NUMFACES", list);
        return false;
    }
    return true;
}

void AseFaceHandler(const char* token) {
    if (strcmp(token, "*MESH_FACE")) {
        AseError("Unknown token '%s' while parsing MESH_FACE_LIST", token);
        return;
    }
    if (!AseFaceFits("MESH_FACE_LIST")) {
        return;
    }
    vxAseFace& face = ase.currentMesh->faces[ase.currentFace++];
    // The face number, written with a colon. Each corner below is a label and then an index: "0:
    // A: 5 B: 6 C: 7" is stored as 5, 7, 6.
    AseSkipValue();
    for (int k = 0; k < 3; k++) {
        AseSkipValue();
        face.vertexIndex[storedCorner[k]] = AseInt();
    }
    // What follows the corners on the line is not used, and its words would be unknown tokens to
    // this handler.
    AseSkipRestOfLine();
}

void AseTFaceHandler(const char* token) {
    if (strcmp(token, "*MESH_TFACE")) {
        AseError("Unknown token '%s' in MESH_TFACE", token);
        return;
    }
    if (!AseFaceFits("MESH_TFACELIST")) {
        return;
    }
    vxAseFace& face = ase.currentMesh->faces[ase.currentFace++];
    // These entries carry no corner labels: a number for the face and then three indexes, placed
    // with the same swap as the vertices so that corners match.
    AseInt();
    for (int k = 0; k < 3; k++) {
        face.tVertexIndex[storedCorner[k]] = AseInt();
    }
}

// The low byte of the scaled value is kept: 1.0 gives 255, while 2.0 becomes 510 and gives 254.
uint8_t AseColorByte(float c) { return static_cast<uint8_t>(vxMath::FloatToIntSat(c * 255.0f) & 0xff); }

void AseCFaceHandler(const char* token) {
    vxAseMesh* mesh = ase.currentMesh;
    if (strcmp(token, "*MESH_CFACE")) {
        AseError("Unknown token '%s' in MESH_CFACE", token);
        return;
    }
    if (!AseFaceFits("MESH_CFACELIST")) {
        return;
    }
    vxAseFace& face = mesh->faces[ase.currentFace++];
    AseInt();
    for (int k = 0; k < 3; k++) {
        const int i = AseInt();
        // Checked at once, because the index is used here: the face stores the colour itself, not
        // a reference to the colour list.
        if (i < 0 || i >= mesh->numCVertexes) {
            AseError("MESH_CFACE colour index out of range: %i", i);
            return;
        }
        uint8_t* color = face.vertexColor[storedCorner[k]];
        color[0] = AseColorByte(mesh->cVertexes[i].x);
        color[1] = AseColorByte(mesh->cVertexes[i].y);
        color[2] = AseColorByte(mesh->cVertexes[i].z);
    }
}

void AseNormalsHandler(const char* token) {
    vxAseMesh* mesh = ase.currentMesh;
    mesh->hasNormals = true;
    const bool faceNormal = !strcmp(token, "*MESH_FACENORMAL");
    const bool vertexNormal = !strcmp(token, "*MESH_VERTEXNORMAL");
    if (!faceNormal && !vertexNormal) {
        // Other words are passed over here, where the other list handlers report them as errors.
        return;
    }
    if (!mesh->faces) {
        AseError("*MESH_NORMALS before *MESH_FACE_LIST");
        return;
    }
    if (faceNormal) {
        const int i = AseInt();
        if (i < 0 || i >= mesh->numFaces) {
            AseError("MESH_NORMALS face index out of range: %i", i);
            return;
        }
        // Face normals have to come as 0, 1, 2 and so on, with none left out, since the vertex
        // normals that follow carry no face number.
        if (i != ase.currentFace) {
            AseError("MESH_NORMALS face index != currentFace");
            return;
        }
        const float x = AseFloat();
        const float y = AseFloat();
        const float z = AseFloat();
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
            AseError("MESH_FACENORMAL %d is not finite", i);
            return;
        }
        // Moves currentFace past this face, so its vertex normals find it at currentFace - 1.
        mesh->faces[ase.currentFace++].faceNormal = AseTurnNormal(mesh, x, y, z);
        return;
    }
    const int j = AseInt();
    if (j < 0 || j >= mesh->numVertexes) {
        AseError("MESH_NORMALS vertex index out of range: %i", j);
        return;
    }
    if (ase.currentFace == 0) {
        AseError("*MESH_VERTEXNORMAL before *MESH_FACENORMAL");
        return;
    }
    vxAseFace& face = mesh->faces[ase.currentFace - 1];
    int k = 0;
    // The corner is found by its vertex number, not by position, which makes the swapped storage
    // order harmless. If a face names one vertex twice, the first such corner is taken.
    while (k < 3 && face.vertexIndex[k] != j) {
        k++;
    }
    if (k == 3) {
        AseError("MESH_NORMALS vertex index doesn't match face");
        return;
    }
    const float x = AseFloat();
    const float y = AseFloat();
    const float z = AseFloat();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        AseError("MESH_VERTEXNORMAL %d is not finite", j);
        return;
    }
    face.vertexNormal[k] = AseTurnNormal(mesh, x, y, z);
}

// ---- mesh ----

// A new count for a list already read releases that list, so counts and arrays always agree.
void AseRecount(int* count, void** array) {
    *count = AseInt();
    if (*array) {
        Mem_Free(*array);
        *array = nullptr;
    }
}

template <class T>
bool AseStartList(T** array, int count, const char* list) {
    // The test comes before the old array is freed, so a refused list changes nothing. A second
    // list of the same kind replaces the first.
    if (!AseCountFits(count, list)) {
        return false;
    }
    Mem_Free(*array);
    *array = AseAllocArray<T>(count);
    return true;
}

// Fills whichever mesh currentMesh points to, the object's own or an animation frame. Counts have
// to precede their lists, because a list is allocated from the count known when it starts.
void AseMeshHandler(const char* token) {
    vxAseMesh* mesh = ase.currentMesh;
    if (!strcmp(token, "*TIMEVALUE")) {
        mesh->timeValue = AseInt();
    } else if (!strcmp(token, "*MESH_NUMVERTEX")) {
        AseRecount(&mesh->numVertexes, reinterpret_cast<void**>(&mesh->vertexes));
    } else if (!strcmp(token, "*MESH_NUMTVERTEX")) {
        AseRecount(&mesh->numTVertexes, reinterpret_cast<void**>(&mesh->tVertexes));
    } else if (!strcmp(token, "*MESH_NUMCVERTEX")) {
        AseRecount(&mesh->numCVertexes, reinterpret_cast<void**>(&mesh->cVertexes));
    } else if (!strcmp(token, "*MESH_NUMFACES")) {
        AseRecount(&mesh->numFaces, reinterpret_cast<void**>(&mesh->faces));
    } else if (!strcmp(token, "*MESH_NUMTVFACES")) {
        mesh->numTVFaces = AseInt();
        // Texture and colour faces are stored inside the vertex faces, so there must be equally
        // many.
        if (mesh->numTVFaces != mesh->numFaces) {
            AseError("MESH_NUMTVFACES != MESH_NUMFACES");
        }
    } else if (!strcmp(token, "*MESH_NUMCVFACES")) {
        mesh->numCVFaces = AseInt();
        if (mesh->numCVFaces != mesh->numFaces) {
            AseError("MESH_NUMCVFACES != MESH_NUMFACES");
        }
    } else if (!strcmp(token, "*MESH_VERTEX_LIST")) {
        if (AseStartList(&mesh->vertexes, mesh->numVertexes, "MESH_VERTEX_LIST")) {
            ase.currentVertex = 0;
            AseWalkBlock(AseVertexHandler);
        }
    } else if (!strcmp(token, "*MESH_TVERTLIST")) {
        if (AseStartList(&mesh->tVertexes, mesh->numTVertexes, "MESH_TVERTLIST")) {
            ase.currentVertex = 0;
            AseWalkBlock(AseTVertexHandler);
        }
    } else if (!strcmp(token, "*MESH_CVERTLIST")) {
        if (AseStartList(&mesh->cVertexes, mesh->numCVertexes, "MESH_CVERTLIST")) {
            ase.currentVertex = 0;
            AseWalkBlock(AseCVertexHandler);
        }
    } else if (!strcmp(token, "*MESH_FACE_LIST")) {
        if (AseStartList(&mesh->faces, mesh->numFaces, "MESH_FACE_LIST")) {
            ase.currentFace = 0;
            AseWalkBlock(AseFaceHandler);
        }
    } else if (!strcmp(token, "*MESH_TFACELIST")) {
        // This list writes into the array that the face list allocates, so it cannot come first.
        if (!mesh->faces) {
            AseError("*MESH_TFACELIST before *MESH_FACE_LIST");
            return;
        }
        ase.currentFace = 0;
        AseWalkBlock(AseTFaceHandler);
    } else if (!strcmp(token, "*MESH_CFACELIST")) {
        if (!mesh->faces) {
            AseError("*MESH_CFACELIST before *MESH_FACE_LIST");
            return;
        }
        // Colours are copied out of the vertex colour list while the faces are read, so that list
        // has to be there already.
        if (!mesh->cVertexes) {
            AseError("*MESH_CFACELIST before *MESH_CVERTLIST");
            return;
        }
        ase.currentFace = 0;
        AseWalkBlock(AseCFaceHandler);
    } else if (!strcmp(token, "*MESH_NORMALS")) {
        if (!mesh->faces) {
            // Only a warning, so an empty normals block does no harm; the first normal in it
            // raises the error in AseNormalsHandler.
            common->Warning("*MESH_NORMALS before *MESH_FACE_LIST");
        }
        ase.currentFace = 0;
        AseWalkBlock(AseNormalsHandler);
    }
}

// ---- geometry objects ----

void AseNodeTransformHandler(const char* token) {
    static const char* const rows[4] = {"*TM_ROW0", "*TM_ROW1", "*TM_ROW2", "*TM_ROW3"};
    for (int r = 0; r < 4; r++) {
        if (!strcmp(token, rows[r])) {
            // Always goes to the object's own mesh. Rows met in an animation block overwrite the
            // earlier ones, so the last value of each row stays.
            vxVec3& row = ase.currentObject->mesh.transform[r];
            row.x = AseFloat();
            row.y = AseFloat();
            row.z = AseFloat();
            if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z)) {
                // The + 1 drops the asterisk from the keyword.
                AseError("%s is not finite", rows[r] + 1);
            }
            return;
        }
    }
}

void AseAppendFrame(vxAseObject* object, vxAseMesh* mesh) {
    if (object->numFrames == object->frameCapacity) {
        // The 33rd frame raises the capacity from 32 to 64. Only pointers move, so the meshes and
        // ase.currentMesh stay where they are.
        const int capacity = object->frameCapacity + FRAME_STEP;
        vxAseMesh** frames =
            static_cast<vxAseMesh**>(Mem_ClearedAlloc(capacity * static_cast<int>(sizeof(vxAseMesh*))));
        for (int i = 0; i < object->numFrames; i++) {
            frames[i] = object->frames[i];
        }
        Mem_Free(object->frames);
        object->frames = frames;
        object->frameCapacity = capacity;
    }
    object->frames[object->numFrames++] = mesh;
}

void AseMeshAnimationHandler(const char* token) {
    if (strcmp(token, "*MESH")) {
        AseError("Unknown token '%s' while parsing MESH_ANIMATION", token);
        return;
    }
    // Cleared memory is a valid empty mesh: no counts, no lists and no flags.
    vxAseMesh* frame = static_cast<vxAseMesh*>(Mem_ClearedAlloc(sizeof(vxAseMesh)));
    // Attached before it is parsed, so that the object holds the frame even if the walk fails
    // halfway.
    AseAppendFrame(ase.currentObject, frame);
    ase.currentMesh = frame;
    AseWalkBlock(AseMeshHandler);
}

void AseGeomObjectHandler(const char* token) {
    vxAseObject* object = ase.currentObject;
    if (!strcmp(token, "*NODE_NAME")) {
        AseRestOfLine(object->nodeName, sizeof(object->nodeName));
    } else if (!strcmp(token, "*NODE_PARENT") || !strcmp(token, "*PROP_MOTIONBLUR") ||
               !strcmp(token, "*PROP_CASTSHADOW") || !strcmp(token, "*PROP_RECVSHADOW")) {
        AseSkipRestOfLine();
    } else if (!strcmp(token, "*NODE_TM") || !strcmp(token, "*TM_ANIMATION")) {
        AseWalkBlock(AseNodeTransformHandler);
    } else if (!strcmp(token, "*MESH")) {
        // A plain mesh fills the one built into the object; those inside an animation block are
        // added as frames by AseMeshAnimationHandler.
        ase.currentMesh = &object->mesh;
        ase.currentMesh->timeValue = 0;
        AseWalkBlock(AseMeshHandler);
    } else if (!strcmp(token, "*MATERIAL_REF")) {
        object->materialRef = AseInt();
    } else if (!strcmp(token, "*MESH_ANIMATION")) {
        AseWalkBlock(AseMeshAnimationHandler);
    }
}

void AseStartGeomObject() {
    vxAseObject* object = static_cast<vxAseObject*>(Mem_ClearedAlloc(sizeof(vxAseObject)));
    // In the model before its block is read, so a failed parse still finds the object there.
    ase.model->objects.Append(object);
    ase.currentObject = object;
    AseWalkBlock(AseGeomObjectHandler);
}

void AseGroupHandler(const char* token) {
    if (!strcmp(token, "*GEOMOBJECT")) {
        AseStartGeomObject();
    }
}

// ---- materials ----

// "*BITMAP": the quoted host path as a game-relative path, cut at the first white space.
void AseReadBitmap(vxAseMaterial* material) {
    const char* token = AseNextValue();
    char path[1024];
    int n = 0;
    if (token[0]) {
        // Starts behind the opening quote and stops at the closing one, turning backslashes into
        // slashes: "C:\art\wall.tga" becomes C:/art/wall.tga.
        for (const char* c = token + 1; *c && *c != '"' && n < static_cast<int>(sizeof(path)) - 1; c++) {
            path[n++] = *c == '\\' ? '/' : *c;
        }
    }
    path[n] = '\0';
    const char* relative = fileSystem->OSPathToRelativePath(path);
    if (!material) {
        return;
    }
    int m = 0;
    while (relative && relative[m] && m < static_cast<int>(sizeof(material->bitmap)) - 1 &&
           static_cast<unsigned char>(relative[m]) > 32) {
        material->bitmap[m] = relative[m];
        m++;
    }
    material->bitmap[m] = '\0';
}

void AseDiffuseMapHandler(const char* token) {
    // While a material block is walked this is also currentMaterial, since a new material is
    // appended and made current together.
    vxAseMaterial* last = ase.model->materials.Num() ? ase.model->materials[ase.model->materials.Num() - 1] : nullptr;
    if (!strcmp(token, "*BITMAP")) {
        AseReadBitmap(ase.currentMaterial);
        return;
    }
    static const struct {
        // Keywords are paired with the fields they set, so one loop reads and checks all five.
        const char* keyword;
        float vxAseMaterial::*member;
    } fields[] = {
        {"*UVW_U_OFFSET", &vxAseMaterial::uOffset}, {"*UVW_V_OFFSET", &vxAseMaterial::vOffset},
        {"*UVW_U_TILING", &vxAseMaterial::uTiling}, {"*UVW_V_TILING", &vxAseMaterial::vTiling},
        {"*UVW_ANGLE", &vxAseMaterial::angle},
    };
    if (!last) {
        return;
    }
    for (const auto& field : fields) {
        if (!strcmp(token, field.keyword)) {
            // Reading the number may overwrite the token: the message takes the keyword from the table.
            const float value = AseFloat();
            last->*field.member = value;
            if (!std::isfinite(value)) {
                AseError("%s is not finite", field.keyword + 1);
            }
            return;
        }
    }
}

// The words of nested blocks arrive here too, so a diffuse map further down belongs to the same
// material, and a later one overwrites the values of an earlier one.
void AseMaterialHandler(const char* token) {
    if (!strcmp(token, "*MAP_DIFFUSE")) {
        AseWalkBlock(AseDiffuseMapHandler);
    }
}

void AseMaterialListHandler(const char* token) {
    if (!strcmp(token, "*MATERIAL_COUNT")) {
        AseSkipValue();
    } else if (!strcmp(token, "*MATERIAL")) {
        vxAseMaterial* material = static_cast<vxAseMaterial*>(Mem_ClearedAlloc(sizeof(vxAseMaterial)));
        // Cleared memory would mean a tiling of 0, so a material that gives none gets 1.
        material->uTiling = 1.0f;
        material->vTiling = 1.0f;
        ase.model->materials.Append(material);
        ase.currentMaterial = material;
        AseWalkBlock(AseMaterialHandler);
    }
}

// ---- top level ----

void AseTopLevel() {
    // Outside the known sections nothing is tracked: the words of an unknown one are printed one
    // by one, and the parse goes on.
    while (ReadAseToken()) {
        const char* token = ase.token;
        if (!strcmp(token, "*3DSMAX_ASCIIEXPORT") || !strcmp(token, "*COMMENT")) {
            AseSkipRestOfLine();
        } else if (!strcmp(token, "*SCENE") || !strcmp(token, "*SHAPEOBJECT") || !strcmp(token, "*CAMERAOBJECT")) {
            AseSkipBlock();
        } else if (!strcmp(token, "*GROUP")) {
            // The group's name stands before its brace and would otherwise reach the handler as a
            // word.
            AseSkipValue();
            AseWalkBlock(AseGroupHandler);
        } else if (!strcmp(token, "*MATERIAL_LIST")) {
            AseWalkBlock(AseMaterialListHandler);
        } else if (!strcmp(token, "*GEOMOBJECT")) {
            AseStartGeomObject();
        } else if (token[0]) {
            common->Printf("Unknown token '%s'\n", token);
        }
    }
}

// The builders read every array their counts declare: a count without its list is refused.
bool AseMeshComplete(const vxAseMesh& mesh) {
    // A count of 0 needs no list. The test runs after the whole text, when no list can follow any
    // more.
    if ((mesh.numVertexes > 0 && !mesh.vertexes) || (mesh.numTVertexes > 0 && !mesh.tVertexes) ||
        (mesh.numFaces > 0 && !mesh.faces)) {
        AseError("mesh declares entries that no list gives");
        return false;
    }
    return true;
}

bool AseModelComplete(const vxAseModel* model) {
    for (int i = 0; i < model->objects.Num(); i++) {
        const vxAseObject* object = model->objects[i];
        if (!AseMeshComplete(object->mesh)) {
            return false;
        }
        // Animation frames are complete meshes of their own, so each must pass the same test.
        for (int f = 0; f < object->numFrames; f++) {
            if (!AseMeshComplete(*object->frames[f])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

vxAseModel* ParseAseText(const char* text) {
    memset(&ase, 0, sizeof(ase));
    ase.text = text;
    ase.position = text;
    // A null text has length 0 instead of going to strlen.
    ase.length = text ? static_cast<int32_t>(strlen(text)) : 0;
    ase.model = new vxAseModel;
    AseTopLevel();
    vxAseModel* model = ase.model;
    // Skipped after a failure, when unfinished meshes are to be expected and the model is freed
    // anyway.
    if (!ase.failed) {
        AseModelComplete(model);
    }
    if (ase.failed) {
        FreeAseModel(model);
        model = nullptr;
    }
    // Pointers into the model and the text are dropped, since both may be gone after this call.
    // The message is kept, and LoadAseFile reads it afterwards.
    ase.model = nullptr;
    ase.currentObject = nullptr;
    ase.currentMesh = nullptr;
    ase.currentMaterial = nullptr;
    ase.text = nullptr;
    ase.position = nullptr;
    return model;
}

vxAseModel* LoadAseFile(const char* fileName) {
    void* buffer = nullptr;
    int timeStamp = 0;
    fileSystem->ReadFile(fileName, &buffer, &timeStamp);
    // The buffer decides whether the file was read; a file that was not gives null without a
    // message from here.
    if (!buffer) {
        return nullptr;
    }
    vxAseModel* model = ParseAseText(static_cast<const char*>(buffer));
    // Freed on success and failure alike: names and paths were copied into the model, and the
    // error message has a buffer of its own.
    fileSystem->FreeFile(buffer);
    if (!model) {
        common->Warning("LoadAseFile: '%s': %s", fileName, ase.message);
        return nullptr;
    }
    model->timeStamp = timeStamp;
    return model;
}
