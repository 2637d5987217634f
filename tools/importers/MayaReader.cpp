// The Maya ASCII reader. The statement loop reads "createNode" and "connectAttr" and passes
// over everything else token by token; failures throw the engine's exception with the reader's
// texts. Triples of the file's Y-up axes are stored as (a, c, b), and positions and directions
// as (a, -c, b); texture coordinates as (u, 1 - v).
#include "tools/importers/MayaReader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lib/Heap.h"
#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"

namespace {

// The lexer's own faults (a quote left open, a stray byte) are warnings and reading goes on:
// through the common error path they would stop the session that is loading a map.
const int PARSER_FLAGS = LEXER_NO_STRING_CONCAT | LEXER_NO_FATAL_ERRORS;

// Names that don't fit are cut. Both fields are zeroed before reading, so an empty parent means
// that none was given.
struct mayaNodeHeader_t {
    char name[128];
    char parent[128];
};

// A size of 0 means the line had no "-s", as on the later lines of an array split over several.
struct mayaAttribHeader_t {
    char name[128];
    int size;
};

// Ignores case, unlike the direct token comparisons used for punctuation and type words.
bool Keyword(const vxToken& token, const char* word) { return vxStr::CompareNoCase(token.c_str(), word) == 0; }

// The words at which a node's attributes are over. Node readers put the word back with UnreadToken
// so that ReadStatements can act on it; without that the next node or connection would be lost.
bool EndsNode(const vxToken& token) {
    return Keyword(token, "createNode") || Keyword(token, "connectAttr") || Keyword(token, "select");
}

// Marked noreturn so that callers can use the checked values straight after the test.
// ParseMayaText catches the exception to free the model.
[[noreturn]] void Fail(const vxParser& parser, const char* what) {
    throw vxException(FormatTempString("Maya Loader '%s': %s", parser.GetFileName(), what));
}

// Numbers are read here rather than through the parser's own readers, whose errors would go
// to the common error path and stop the session that is loading a map.
bool ReadNumberToken(vxParser& parser, vxToken* token, bool* negative, const char* kind) {
    *negative = false;
    if (!parser.ReadToken(token)) {
        throw vxException(FormatTempString("file %s: couldn't read expected %s", parser.GetFileName(), kind));
    }
    // The sign arrives as a token of its own, so "-2.5" is a minus followed by a number. It is
    // handed back apart from the token, and the caller applies it.
    if (token->type == TOKEN_PUNCTUATION && *token == "-") {
        *negative = true;
        if (!parser.ReadToken(token)) {
            throw vxException(FormatTempString("file %s: couldn't read expected %s", parser.GetFileName(), kind));
        }
    }
    if (token->type != TOKEN_NUMBER) {
        throw vxException(FormatTempString("file %s, line %d: expected %s value, found '%s'", parser.GetFileName(),
                                           token->line, kind, token->c_str()));
    }
    return true;
}

// The arrays are plain numbers almost always, read without a token; anything else (a sign,
// an exponent, a stray word) goes through the token, which reports it.
// A value beyond float's range (it rounds to an infinity) is refused: it would reach the bounds.
float ReadFloat(vxParser& parser) {
    unsigned int unused;
    double plain;
    float value;
    if (parser.ReadPlainNumber(false, unused, plain)) {
        value = TokenFloatToSingle(plain);
    } else {
        vxToken token;
        bool negative = false;
        ReadNumberToken(parser, &token, &negative, "float");
        value = TokenFloatToSingle(token.GetFloatValue());
        value = negative ? -value : value;
    }
    // Infinities and NaN are stopped here, so later code can count on finite input.
    if (!std::isfinite(value)) {
        throw vxException(FormatTempString("file %s: float value out of range", parser.GetFileName()));
    }
    return value;
}

int ReadInt(vxParser& parser) {
    unsigned int plain;
    double unused;
    if (parser.ReadPlainNumber(true, plain, unused)) {
        return static_cast<int>(plain);
    }
    vxToken token;
    bool negative = false;
    ReadNumberToken(parser, &token, &negative, "integer");
    // Negating as unsigned avoids signed overflow: for "-3" it computes 0u - 3 = 4294967293, which
    // casts to -3, and -2147483648 works too.
    const unsigned int value = token.GetIntValue();
    return static_cast<int>(negative ? 0u - value : value);
}

int Truncate(float value) {
    // Written as a negated range test so that NaN fails it as well; converting such a value to int
    // would be undefined. The -1 is then refused by the callers that use the result as an index.
    // Otherwise 3.9 gives 3.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return -1;
    }
    return static_cast<int>(value);
}

// One pass over the text, then two steps on the finished model. ReadStatements has to run first;
// ResolveMaterials follows the links it stored, and ApplyTransforms moves the vertices into place.
// Everything read goes into the caller's model, so an exception halfway leaves nothing that only
// the reader knows of.
class vxMayaReader {
public:
    vxMayaReader(vxParser& p, vxMayaModel* m, int length) : parser(p), model(m), mesh(nullptr), textLength(length) {}

    void ReadStatements();
    void ResolveMaterials();
    void ApplyTransforms();

private:
    vxParser& parser;
    vxMayaModel* model;
    // The mesh being filled; the attribute readers and FinishMesh work on this one.
    vxMayaMesh* mesh;
    // Upper limit for the array sizes a file may ask for, see Array.
    int textLength;
    // Each mesh name as stored to the first mesh of that name, for the shading connections.
    std::unordered_map<std::string, vxMayaMesh*> meshByName;

    void ReadNodeHeader(mayaNodeHeader_t* header);
    void ReadAttribHeader(mayaAttribHeader_t* header);
    void ReadVec3(vxVec3* out);
    bool ReadRange(const char* name, const char* sourceName, const char* prefix, int count, int* start, int* end);
    void SkipTypeTo(const char* word);
    template <class T>
    T* Array(T*& array, int& count, int size, bool zeroCountsAsOne = false, int valuesPerItem = 1);

    void ReadTransformNode();
    void ReadMeshNode();
    void ReadMeshAttribute(const mayaAttribHeader_t& header);
    void ReadFaces(const mayaAttribHeader_t& header);
    void FinishMesh();
    void ReadFileNode();
    void ReadShaderNode();
    void ReadConnection();
    int ResolveMaterial(const vxMayaMesh* m);
};

// Each branch leaves the parser at the next statement or somewhere before it. Node types without a
// reader need no skipping code: their tokens match neither keyword and fall through the loop.
void vxMayaReader::ReadStatements() {
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (Keyword(token, "createNode")) {
            if (!parser.ReadToken(&token)) {
                return;
            }
            if (Keyword(token, "transform")) {
                ReadTransformNode();
            } else if (Keyword(token, "mesh")) {
                ReadMeshNode();
            } else if (Keyword(token, "file")) {
                ReadFileNode();
            } else if (Keyword(token, "shadingEngine") || Keyword(token, "lambert") || Keyword(token, "phong") ||
                       Keyword(token, "blinn")) {
                ReadShaderNode();
            }
        } else if (Keyword(token, "connectAttr")) {
            ReadConnection();
        }
    }
}

void vxMayaReader::ReadNodeHeader(mayaNodeHeader_t* header) {
    memset(header, 0, sizeof(*header));
    vxToken token;
    // Runs to the semicolon and takes the flags in any order: for -n "box" -p "group"; the name is
    // "box" and the parent "group". Other flags are dropped, and their values are passed over
    // because they are not a "-".
    while (parser.ReadToken(&token) && token != ";") {
        if (token != "-" || !parser.ReadToken(&token)) {
            continue;
        }
        char* target = Keyword(token, "n") ? header->name : (Keyword(token, "p") ? header->parent : nullptr);
        if (target && parser.ReadToken(&token)) {
            vxStr::Copynz(target, token.c_str(), sizeof(header->name));
        }
    }
}

// Handles both forms: -s 8 ".vt[0:7]" gives size 8 and the name, while a plain ".t" gives the name
// with size 0. After any other flag the flag's letters become the name, which matches no
// attribute, so the line is passed over.
void vxMayaReader::ReadAttribHeader(mayaAttribHeader_t* header) {
    memset(header, 0, sizeof(*header));
    vxToken token;
    if (!parser.ReadToken(&token)) {
        return;
    }
    if (token == "-") {
        if (!parser.ReadToken(&token)) {
            return;
        }
        if (Keyword(token, "s")) {
            header->size = ReadInt(parser);
            if (parser.ReadToken(&token)) {
                vxStr::Copynz(header->name, token.c_str(), sizeof(header->name));
            }
            return;
        }
    }
    vxStr::Copynz(header->name, token.c_str(), sizeof(header->name));
}

void vxMayaReader::ReadVec3(vxVec3* out) {
    vxToken token;
    // Skips the "-type" part up to its word. The numbers 1 2 3 then come out as (1, 3, 2); text
    // that ends before the word throws.
    do {
        if (!parser.ReadToken(&token)) {
            Fail(parser, "Invalid Vec3");
        }
    } while (token != "double3");
    const float a = ReadFloat(parser);
    const float b = ReadFloat(parser);
    const float c = ReadFloat(parser);
    *out = vxVec3(a, c, b);
}

// start to end inclusive, from a name such as ".vt[0:7]"; false when it has no range. A range
// outside the array refuses the file.
bool vxMayaReader::ReadRange(const char* name, const char* sourceName, const char* prefix, int count, int* start,
                             int* end) {
    // The name is a single quoted token in the file, so a second small parser takes it apart.
    vxParser range(name, static_cast<int>(strlen(name)), sourceName, PARSER_FLAGS);
    vxToken token;
    // The prefix gets past earlier brackets: in ".uvst[0].uvsp[0:3]" the search for "[" has to
    // begin after "uvsp", or it would take the 0 of the set as the range.
    if (prefix) {
        do {
            if (!range.ReadToken(&token)) {
                return false;
            }
        } while (token != prefix);
    }
    do {
        if (!range.ReadToken(&token)) {
            return false;
        }
    } while (token != "[");
    *start = ReadInt(range);
    // Either "]" or the colon. "[5]" means 5 to 5; after a colon the end is read.
    if (!range.ReadToken(&token)) {
        throw vxException(FormatTempString("file %s: couldn't read expected integer", sourceName));
    }
    *end = token == "]" ? *start : ReadInt(range);
    // This is the bounds check for the loops that write to the arrays from start to end, so count
    // must be the allocated number of items.
    if (*start < 0 || *end < *start || *end >= count) {
        Fail(parser, FormatTempString("Invalid index range in \"%s\".", name));
    }
    return true;
}

// After a range: an optional "-type ..." runs to its word; anything else is left unread.
void vxMayaReader::SkipTypeTo(const char* word) {
    vxToken first;
    if (!parser.ReadToken(&first)) {
        return;
    }
    // A "-" may also be the sign of the first value, as in "-0.5", so the next token has to be
    // seen before deciding.
    if (first != "-") {
        parser.UnreadToken(&first);
        return;
    }
    vxToken second;
    if (!parser.ReadToken(&second)) {
        parser.UnreadToken(&first);
        return;
    }
    if (!Keyword(second, "type")) {
        // Put back last token first, so that the "-" is read again before what followed it.
        parser.UnreadToken(&second);
        parser.UnreadToken(&first);
        return;
    }
    vxToken token;
    while (parser.ReadToken(&token) && token != word) {
    }
}

// The array of one attribute kind, sized by the first line of that kind.
template <class T>
T* vxMayaReader::Array(T*& array, int& count, int size, bool zeroCountsAsOne, int valuesPerItem) {
    // Only the first line allocates. Later lines of the same kind often carry no size, and theirs
    // is ignored; their ranges are checked against the first count.
    if (!array) {
        if (size == 0 && zeroCountsAsOne) {
            size = 1;
        }
        // A count no text of this length could fill is refused before allocating for it.
        if (size < 0 || size > textLength) {
            Fail(parser, FormatTempString("Invalid size %d.", size));
        }
        count = size;
        // At least one item is allocated, so the pointer is not null even for size 0 and a later
        // line cannot allocate again. The count stays in items while valuesPerItem widens the
        // memory: 10 colours take 40 bytes.
        array = static_cast<T*>(Mem_ClearedAlloc(sizeof(T) * valuesPerItem * (size > 0 ? size : 1)));
    }
    return array;
}

void vxMayaReader::ReadTransformNode() {
    mayaNodeHeader_t header;
    ReadNodeHeader(&header);
    vxMayaTransform* transform = new vxMayaTransform;
    // Handed to the model at once, so that it is freed with the model if a later read throws.
    model->ownedTransforms.Append(transform);
    // The defaults change nothing: a transform without attributes leaves its vertices where they
    // are.
    transform->translate = vxVec3(0.0f, 0.0f, 0.0f);
    transform->rotate = vxVec3(0.0f, 0.0f, 0.0f);
    transform->scale = vxVec3(1.0f, 1.0f, 1.0f);
    transform->parent = nullptr;
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (EndsNode(token)) {
            parser.UnreadToken(&token);
            break;
        }
        if (!Keyword(token, "setAttr") || !parser.ReadToken(&token)) {
            continue;
        }
        if (Keyword(token, ".t")) {
            ReadVec3(&transform->translate);
            // ReadVec3 gives (a, c, b); the minus makes it (a, -c, b) to agree with the vertex
            // positions. Translation 1 2 3 becomes (1, -3, 2). Rotation and scale keep their
            // signs.
            transform->translate.y = -transform->translate.y;
        } else if (Keyword(token, ".r")) {
            ReadVec3(&transform->rotate);
        } else if (Keyword(token, ".s")) {
            ReadVec3(&transform->scale);
        } else {
            parser.SkipRestOfLine();
        }
    }
    // A parent is found only if its node came earlier in the file; otherwise the transform stays
    // without one. The lookup comes before this node is entered under its own name, so it cannot
    // find itself.
    vxMayaTransform** parent = header.parent[0] ? model->transforms.Get(header.parent) : nullptr;
    if (parent) {
        transform->parent = *parent;
    }
    model->transforms.Set(header.name, transform);
}

void vxMayaReader::ReadMeshNode() {
    // Cleared memory matters here: Array takes a null pointer to mean "not yet sized", and the
    // counters have to start at 0.
    mesh = static_cast<vxMayaMesh*>(Mem_ClearedAlloc(sizeof(vxMayaMesh)));
    mesh->materialRef = -1;
    model->meshes.Append(mesh);
    mayaNodeHeader_t header;
    ReadNodeHeader(&header);
    vxMayaTransform** parent = header.parent[0] ? model->transforms.Get(header.parent) : nullptr;
    if (parent) {
        mesh->transform = *parent;
    }
    vxStr::Copynz(mesh->name, header.name, sizeof(mesh->name));
    // emplace keeps the entry already there, so the first mesh of a name gets the connections. The
    // key is the stored, possibly cut name.
    meshByName.emplace(mesh->name, mesh);
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (EndsNode(token)) {
            parser.UnreadToken(&token);
            break;
        }
        if (Keyword(token, "setAttr")) {
            mayaAttribHeader_t attrib;
            ReadAttribHeader(&attrib);
            ReadMeshAttribute(attrib);
        }
    }
    // Faces refer to edges, edges to vertices and tweaks to vertices, so these are checked and
    // joined only after the node has been read.
    FinishMesh();
}

void vxMayaReader::ReadMeshAttribute(const mayaAttribHeader_t& header) {
    static const char* const kinds[] = {".vt", ".ed", ".pt", ".n", ".fc", ".clr", ".uvst"};
    int kind = -1;
    // The name is searched for each kind anywhere in it, and the first row that fits wins. A new
    // kind must not be contained in names that belong to a later row.
    for (int i = 0; i < 7 && kind < 0; i++) {
        if (strstr(header.name, kinds[i])) {
            kind = i;
        }
    }
    int start = 0;
    int end = 0;
    switch (kind) {
        case 0: {
            Array(mesh->vertexes, mesh->numVertexes, header.size);
            if (ReadRange(header.name, "VertexHeader", nullptr, mesh->numVertexes, &start, &end)) {
                for (int i = start; i <= end; i++) {
                    const float a = ReadFloat(parser), b = ReadFloat(parser), c = ReadFloat(parser);
                    mesh->vertexes[i] = vxVec3(a, -c, b);
                }
            }
            break;
        }
        case 1: {
            Array(mesh->edges, mesh->numEdges, header.size);
            if (ReadRange(header.name, "EdgeHeader", nullptr, mesh->numEdges, &start, &end)) {
                for (int i = start; i <= end; i++) {
                    const float a = ReadFloat(parser), b = ReadFloat(parser), c = ReadFloat(parser);
                    // Not a position: x and y are the two vertex numbers and z is a flag that
                    // FinishMesh compares with 1, so the axes are not exchanged.
                    mesh->edges[i] = vxVec3(a, b, c);
                }
            }
            break;
        }
        case 2: {
            // A single tweak comes without a size, which is why 0 counts as one here.
            Array(mesh->vertTransforms, mesh->numVertTransforms, header.size, true);
            // The range holds vertex numbers, not slots in this array, so it has no useful limit
            // yet. FinishMesh checks each number against the vertices.
            if (ReadRange(header.name, "VertexTransformHeader", nullptr, 0x7fffffff, &start, &end)) {
                SkipTypeTo("float3");
                for (int i = start; i <= end; i++) {
                    if (mesh->nextVertTransform >= mesh->numVertTransforms) {
                        Fail(parser, FormatTempString("Invalid tweak slot in \"%s\".", header.name));
                    }
                    const float a = ReadFloat(parser), b = ReadFloat(parser), c = ReadFloat(parser);
                    // Slots are filled one after another across all the lines, and w keeps the
                    // vertex number: ".pt[5]" as the first tweak goes to slot 0 with w = 5.
                    mesh->vertTransforms[mesh->nextVertTransform++] = vxVec4(a, -c, b, static_cast<float>(i));
                }
            }
            break;
        }
        case 3: {
            Array(mesh->normals, mesh->numNormals, header.size);
            if (ReadRange(header.name, "NormalHeader", nullptr, mesh->numNormals, &start, &end)) {
                SkipTypeTo("float3");
                for (int i = start; i <= end; i++) {
                    const float a = ReadFloat(parser), b = ReadFloat(parser), c = ReadFloat(parser);
                    mesh->normals[i] = vxVec3(a, -c, b);
                    mesh->normals[i].Normalize();
                }
                // FinishMesh hands out the normals from the start of the list, in the order of the
                // face corners.
                mesh->nextNormal = 0;
                mesh->normalsParsed = true;
            }
            break;
        }
        case 4: ReadFaces(header); break;
        case 5: {
            // Four bytes a colour.
            Array(mesh->colors, mesh->numColors, header.size, false, 4);
            if (ReadRange(header.name, "ColorHeader", nullptr, mesh->numColors, &start, &end)) {
                for (int i = start; i <= end; i++) {
                    for (int k = 0; k < 4; k++) {
                        // Colours are fractions in the file: 0.5 gives 127.5, stored as 127, and 1
                        // gives 255.
                        const float v = ReadFloat(parser) * 255.0f;
                        mesh->colors[i * 4 + k] = static_cast<uint8_t>(Truncate(v) & 0xff);
                    }
                }
            }
            break;
        }
        case 6: {
            // This one holds the set's name and no coordinates. Its tokens are left to the loop in
            // ReadMeshNode.
            if (strstr(header.name, "uvsn")) {
                break;
            }
            Array(mesh->tvertexes, mesh->numTVertexes, header.size);
            if (ReadRange(header.name, "TextureCoordHeader", "uvsp", mesh->numTVertexes, &start, &end)) {
                SkipTypeTo("float2");
                for (int i = start; i <= end; i++) {
                    const float u = ReadFloat(parser), v = ReadFloat(parser);
                    mesh->tvertexes[i] = vxVec2(u, 1.0f - v);
                }
            }
            break;
        }
        default: parser.SkipRestOfLine(); break;
    }
}

// Runs on to the end of the node, not just of this line. Further ".fc" lines are passed over word
// by word while their "f" entries go on counting, so a split face list is read in one call. Arrays
// the mesh needs must therefore come before its faces.
void vxMayaReader::ReadFaces(const mayaAttribHeader_t& header) {
    Array(mesh->faces, mesh->numFaces, header.size);
    int start = 0;
    int end = 0;
    if (!ReadRange(header.name, "FaceHeader", nullptr, mesh->numFaces, &start, &end)) {
        return;
    }
    // One before the first, because each "f" steps forward before it stores.
    int face = start - 1;
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (EndsNode(token)) {
            parser.UnreadToken(&token);
            return;
        }
        int* target = nullptr;
        if (Keyword(token, "f")) {
            if (ReadInt(parser) != 3) {
                Fail(parser, "Face is not a triangle.");
            }
            face++;
            if (face >= mesh->numFaces) {
                Fail(parser, FormatTempString("Invalid face index in \"%s\".", header.name));
            }
            target = mesh->faces[face].edges;
            // Faces without an "fc" entry keep -1 for no colour, which FinishMesh accepts; the
            // cleared 0 would mean colour 0.
            mesh->faces[face].vertexColors[0] = mesh->faces[face].vertexColors[1] = mesh->faces[face].vertexColors[2] =
                -1;
        } else if (Keyword(token, "mu") || Keyword(token, "mf")) {
            // "mu" carries one more number, the set, ahead of the count; "mf" begins with the
            // count. The set is not kept, so with several sets the last one read stays in the
            // face.
            if (Keyword(token, "mu")) {
                ReadInt(parser);
            }
            if (ReadInt(parser) != 3) {
                Fail(parser, "Invalid texture coordinates.");
            }
            // True only before the first "f", when there is no face to write to.
            if (face < start) {
                Fail(parser, FormatTempString("Invalid face index in \"%s\".", header.name));
            }
            target = mesh->faces[face].tVertexNum;
        } else if (Keyword(token, "fc")) {
            if (ReadInt(parser) != 3) {
                Fail(parser, "Invalid vertex color.");
            }
            if (face < start) {
                Fail(parser, FormatTempString("Invalid face index in \"%s\".", header.name));
            }
            target = mesh->faces[face].vertexColors;
        } else {
            continue;
        }
        for (int k = 0; k < 3; k++) {
            target[k] = ReadInt(parser);
        }
    }
}

// The vertex an edge reference starts the corner at: edge e forwards, -(e + 1) backwards.
int CornerVertex(const vxMayaMesh& m, int edge, const vxParser& parser) {
    // Undoes the coding: -3 is edge 2 walked backwards. Forwards the corner begins at the edge's
    // first vertex (x), backwards at its second (y).
    const int e = edge >= 0 ? edge : -edge - 1;
    if (e < 0 || e >= m.numEdges) {
        Fail(parser, "Invalid edge index in \".fc\".");
    }
    return Truncate(edge >= 0 ? m.edges[e].x : m.edges[e].y);
}

// The order matters: corners are resolved and checked first, then normals are handed out in the
// file's corner order, and only then are the corners exchanged. The later steps index without
// checking because the first loop has refused bad references.
void vxMayaReader::FinishMesh() {
    vxMayaMesh& m = *mesh;
    for (int f = 0; f < m.numFaces; f++) {
        for (int k = 0; k < 3; k++) {
            m.faces[f].vertexNum[k] = CornerVertex(m, m.faces[f].edges[k], parser);
            if (m.faces[f].vertexNum[k] < 0 || m.faces[f].vertexNum[k] >= m.numVertexes) {
                Fail(parser, "Invalid vertex index in \".ed\".");
            }
            const int t = m.faces[f].tVertexNum[k];
            // Without texture coordinates the cleared indices are never checked, so such a mesh
            // still loads.
            if (m.numTVertexes != 0 && (t < 0 || t >= m.numTVertexes)) {
                Fail(parser, "Invalid texture coordinate index in \".fc\".");
            }
            const int c = m.faces[f].vertexColors[k];
            if (c != -1 && c != -999 && (c < 0 || c >= m.numColors)) {
                Fail(parser, "Invalid color index in \".fc\".");
            }
        }
    }
    if (m.normalsParsed) {
        // The last earlier face holding each vertex, kept as the faces go by.
        std::vector<int> lastFace(m.numVertexes > 0 ? m.numVertexes : 1, -1);
        for (int f = 0; f < m.numFaces; f++) {
            vxMayaFace& face = m.faces[f];
            for (int k = 0; k < 3; k++) {
                const int v = face.vertexNum[k];
                bool hard = false;
                for (int j = 0; j < 3 && !hard; j++) {
                    const int edge = face.edges[j];
                    const int e = edge >= 0 ? edge : -edge - 1;
                    // The flag counts only on an edge of this face that touches the vertex. Such a
                    // corner reuses the normal that the last earlier face gave the vertex; a
                    // corner without one, or with no earlier face, takes the next normal from the
                    // file.
                    hard = m.edges[e].z == 1.0f && (Truncate(m.edges[e].x) == v || Truncate(m.edges[e].y) == v);
                }
                const int earlier = hard ? lastFace[v] : -1;
                if (earlier >= 0) {
                    const vxMayaFace& from = m.faces[earlier];
                    // The earlier face is known to hold v, so if it is neither of the first two
                    // corners it must be the third.
                    const int corner = from.vertexNum[0] == v ? 0 : (from.vertexNum[1] == v ? 1 : 2);
                    face.vertexNormals[k] = from.vertexNormals[corner];
                    continue;
                }
                // More corners may ask for a normal than the file supplied; the file is then
                // refused.
                if (m.nextNormal >= m.numNormals) {
                    Fail(parser, "Invalid Normals Index.");
                }
                face.vertexNormals[k] = m.normals[m.nextNormal++];
            }
            // Entered only after all three corners are done, so that a face never finds itself as
            // the earlier one.
            for (int k = 0; k < 3; k++) {
                lastFace[face.vertexNum[k]] = f;
            }
        }
    }
    for (int f = 0; f < m.numFaces; f++) {
        vxMayaFace& face = m.faces[f];
        // Reverses the winding. All four per-corner arrays are exchanged together so that corner k
        // still means the same corner in each; the edge references keep the file's order and no
        // longer match.
        std::swap(face.vertexNum[1], face.vertexNum[2]);
        std::swap(face.vertexNormals[1], face.vertexNormals[2]);
        std::swap(face.tVertexNum[1], face.tVertexNum[2]);
        std::swap(face.vertexColors[1], face.vertexColors[2]);
    }
    for (int i = 0; i < m.nextVertTransform; i++) {
        const vxVec4& tweak = m.vertTransforms[i];
        // w carries the vertex number stored by ReadMeshAttribute. A bad one costs only a warning
        // and this tweak, not the file.
        const int index = Truncate(tweak.w);
        if (index < 0 || index >= m.numVertexes) {
            common->Warning("Model %s tried to set an out-of-bounds vertex transform (%d, but max vert. index is %d)!",
                            parser.GetFileName(), index, m.numVertexes - 1);
            continue;
        }
        m.vertexes[index] += vxVec3(tweak.x, tweak.y, tweak.z);
    }
}

void vxMayaReader::ReadFileNode() {
    mayaNodeHeader_t header;
    ReadNodeHeader(&header);
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (EndsNode(token)) {
            parser.UnreadToken(&token);
            return;
        }
        if (!Keyword(token, "setAttr")) {
            continue;
        }
        mayaAttribHeader_t attrib;
        ReadAttribHeader(&attrib);
        if (!strstr(attrib.name, ".ftn")) {
            parser.SkipRestOfLine();
            continue;
        }
        // Passes over everything up to the type word; the path is the token after it, or the one
        // after an opening bracket.
        while (parser.ReadToken(&token) && token != "string") {
        }
        if (!parser.ReadToken(&token)) {
            return;
        }
        if (token == "(" && !parser.ReadToken(&token)) {
            return;
        }
        vxMayaFileNode* file = new vxMayaFileNode;
        model->ownedFileNodes.Append(file);
        vxStr::Copynz(file->name, header.name, sizeof(file->name));
        vxStr::Copynz(file->path, token.c_str(), sizeof(file->path));
        // Connections look the file up by node name, so it has to be entered before the
        // connectAttr that uses it.
        model->fileNodes.Set(header.name, file);
    }
}

void vxMayaReader::ReadShaderNode() {
    mayaNodeHeader_t header;
    ReadNodeHeader(&header);
    vxMayaShaderNode* shader = new vxMayaShaderNode;
    // Null child and file links mark the end of a chain for ResolveMaterial until ReadConnection
    // sets them. The node's own attributes are not read here and fall through the statement loop.
    memset(shader, 0, sizeof(*shader));
    model->ownedShaders.Append(shader);
    vxStr::Copynz(shader->name, header.name, sizeof(shader->name));
    model->shaders.Set(header.name, shader);
}

void vxMayaReader::ReadConnection() {
    vxToken source;
    vxToken destination;
    if (!parser.ReadToken(&source) || !parser.ReadToken(&destination)) {
        Fail(parser, "Invalid Connect Attribute.");
    }
    const int sourceDot = source.Find('.');
    const int destinationDot = destination.Find('.');
    if (sourceDot < 0 || destinationDot < 0) {
        Fail(parser, "Invalid Connect Attribute.");
    }
    // Cut at the first dot: "box.iog" gives the node "box" and the attribute "iog".
    const vxStr sourceNode = source.Mid(0, sourceDot);
    const vxStr sourceAttrib = source.Mid(sourceDot + 1, source.Length() - sourceDot - 1);
    const vxStr destinationNode = destination.Mid(0, destinationDot);
    if (strstr(sourceAttrib.c_str(), "oc")) {
        // Links run against the connection, from the destination to its source, so a shading group
        // leads to its shader and that to its file. Names not read yet are not found, and the
        // connection is dropped.
        vxMayaShaderNode** from = model->shaders.Get(sourceNode.c_str());
        vxMayaShaderNode** to = model->shaders.Get(destinationNode.c_str());
        if (from && to) {
            (*to)->child = *from;
        }
        vxMayaFileNode** file = model->fileNodes.Get(sourceNode.c_str());
        if (file && to) {
            (*to)->file = *file;
        }
    }
    if (strstr(sourceAttrib.c_str(), "iog")) {
        // Only the group's name is kept; ResolveMaterials looks it up later. With several
        // connections the last one stands.
        const auto found = meshByName.find(sourceNode.c_str());
        if (found != meshByName.end()) {
            vxStr::Copynz(found->second->shadingGroup, destinationNode.c_str(), sizeof(found->second->shadingGroup));
        }
    }
}

int vxMayaReader::ResolveMaterial(const vxMayaMesh* m) {
    vxMayaShaderNode** found = model->shaders.Get(m->shadingGroup);
    // A cycle of "oc" links ends after as many steps as there are shaders.
    int steps = model->ownedShaders.Num();
    // Walks from the shading group through the children and stops at the first node with a file.
    // Each mesh that finds one gets a material of its own, even when two meshes share a group;
    // with no file the result is -1.
    for (vxMayaShaderNode* node = found ? *found : nullptr; node && steps >= 0; node = node->child, steps--) {
        if (node->file) {
            vxMayaMaterial* material = static_cast<vxMayaMaterial*>(Mem_ClearedAlloc(sizeof(vxMayaMaterial)));
            vxStr::Copynz(material->name, fileSystem->OSPathToRelativePath(node->file->path), sizeof(material->name));
            return model->materials.Append(material);
        }
    }
    return -1;
}

void vxMayaReader::ResolveMaterials() {
    for (int i = 0; i < model->meshes.Num(); i++) {
        model->meshes[i]->materialRef = ResolveMaterial(model->meshes[i]);
    }
}

// Bakes the transforms into the vertices, from the mesh's own transform outwards to the topmost
// parent, since each one places its result in the space of the next. Running it twice would move
// the vertices twice.
void vxMayaReader::ApplyTransforms() {
    for (int i = 0; i < model->meshes.Num(); i++) {
        vxMayaMesh* m = model->meshes[i];
        // A parent chain that loops back is walked once per transform at most.
        int steps = model->ownedTransforms.Num();
        for (const vxMayaTransform* t = m->transform; t && steps > 0; t = t->parent, steps--) {
            // The turns are the same for every vertex: their sines and cosines are found once.
            const float ax = t->rotate.x * vxMath::DegToRad, cx = cosf(ax), sx = sinf(ax);
            const float az = t->rotate.z * vxMath::DegToRad, cz = cosf(az), sz = sinf(az);
            const float ay = t->rotate.y * vxMath::DegToRad, cy = cosf(ay), sy = sinf(ay);
            for (int v = 0; v < m->numVertexes; v++) {
                vxVec3& p = m->vertexes[v];
                // The order is fixed: scale, turn about x, then z, then y, then translate. Another
                // order would give other positions. Turning (0, 1, 0) by 90 degrees about x gives
                // (0, 0, 1).
                p.x *= t->scale.x;
                p.y *= t->scale.y;
                p.z *= t->scale.z;
                if (t->rotate.x != 0.0f) {
                    const float y = p.y * cx - p.z * sx, z = p.y * sx + p.z * cx;
                    p.y = y;
                    p.z = z;
                }
                if (t->rotate.z != 0.0f) {
                    const float x = p.x * cz - p.y * sz, y = p.x * sz + p.y * cz;
                    p.x = x;
                    p.y = y;
                }
                if (t->rotate.y != 0.0f) {
                    const float x = p.x * cy - p.z * sy, z = p.x * sy + p.z * cy;
                    p.x = x;
                    p.z = z;
                }
                p += t->translate;
            }
        }
    }
}

}  // namespace

// The caller owns the returned model and frees it with FreeMayaModel. On failure the partial model
// is freed here and the exception goes on to the caller.
vxMayaModel* ParseMayaText(const char* text, int length, const char* fileName) {
    vxMayaModel* model = new vxMayaModel;
    try {
        vxParser parser(PARSER_FLAGS);
        parser.loadMemory(text, length, fileName);
        vxMayaReader reader(parser, model, length);
        reader.ReadStatements();
        reader.ResolveMaterials();
        reader.ApplyTransforms();
    } catch (vxException&) {
        FreeMayaModel(model);
        throw;
    }
    return model;
}

// Turns parse failures into a warning and null, so callers need only test the pointer; a file that
// is missing or empty gives null without a warning from here.
vxMayaModel* LoadMayaFile(const char* fileName) {
    void* buffer = nullptr;
    int timeStamp = 0;
    const int length = fileSystem->ReadFile(fileName, &buffer, &timeStamp);
    if (length <= 0 || !buffer) {
        if (buffer) {
            fileSystem->FreeFile(buffer);
        }
        return nullptr;
    }
    vxMayaModel* model = nullptr;
    try {
        model = ParseMayaText(static_cast<const char*>(buffer), length, fileName);
        model->timeStamp = timeStamp;
    } catch (vxException& e) {
        common->Warning("%s", e.error);
        // ParseMayaText has already freed its model when it throws, so there is nothing to release
        // here.
        model = nullptr;
    }
    // Reached on success and on failure alike, and only after parsing, because the parser reads
    // straight from this buffer.
    fileSystem->FreeFile(buffer);
    return model;
}
