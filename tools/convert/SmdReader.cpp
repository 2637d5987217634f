// SMD text into its records. Malformed text is a warning naming the file and line (the lexer's
// errors do not end the running map) and the load fails with the reader emptied.
#include "tools/convert/SmdReader.h"

#include <string>
#include <unordered_map>

#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelNumbers.h"
#include "renderer/models/ModelObj.h"

namespace {

// Turns SMD text into the reader's node, frame and triangle lists, and can regroup the triangles
// into OBJ surfaces. Load fetches the file and hands its bytes to LoadText, which lends a local
// lexer to the lexer member while Parse runs. Parse dispatches on the section words, and the
// section readers append to the lists until "end". A negative result from one of them makes Parse
// return false, and LoadText then empties the reader, so no half-read model is left behind. Nodes
// have to come before the skeleton, because a frame takes its number of bone lines from the node
// list.
const int SMD_LEXER_FLAGS = LEXER_NO_FATAL_ERRORS;
const int SECTION_NODES = 0;
const int SECTION_SKELETON = 1;
const int SECTION_TRIANGLES = 2;
const char* const LISTING_SEPARATOR = "\n------------------------------------------------------\n";

// Case does not matter here, so "END" closes a section that is being read.
bool IsWord(const vxToken& token, const char* word) { return vxStr::CompareNoCase(token.c_str(), word) == 0; }

// The number itself cannot show a failure, so the lexer's error state decides; value is
// overwritten either way.
bool ReadInt(vxLexer& lex, int32_t& value) {
    value = lex.ParseInt();
    return !lex.HadError();
}

// Callers pass the address of a vector's x and have y and z filled through it, so the components
// must lie next to each other. On failure the values before the bad one stay written.
bool ReadFloats(vxLexer& lex, int n, float* values) {
    for (int i = 0; i < n; i++) {
        if (!ParseFiniteFloat(lex, values[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

vxSmdReader::vxSmdReader() : version(1), lexer(nullptr), sections(0), linkLexer(nullptr) {}

vxSmdReader::~vxSmdReader() {}

void vxSmdReader::Clear() {
    frames.Clear();
    triangles.Clear();
    nodes.Clear();
    version = 1;
    // Dropped, not freed: it points to a local of LoadText.
    lexer = nullptr;
    sections = 0;
}

bool vxSmdReader::Load(const char* path) {
    Clear();
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(path, &buffer, nullptr);
    // A length of 0 passes this test; an empty file fails in LoadText instead, at the latest for
    // want of the word "version".
    if (length < 0 || buffer == nullptr) {
        common->Warning("Load smd file fail: %s", path);
        return false;
    }
    const bool loaded = LoadText(static_cast<const char*>(buffer), length, path);
    fileSystem->FreeFile(buffer);
    return loaded;
}

bool vxSmdReader::LoadText(const char* text, int length, const char* name) {
    Clear();
    vxLexer lex(SMD_LEXER_FLAGS);
    if (!lex.LoadMemory(text, length, name)) {
        common->Warning("Load smd file fail: %s", name);
        return false;
    }
    lexer = &lex;
    const bool parsed = Parse();
    // The lexer dies with this call, so the member must not keep pointing to it.
    lexer = nullptr;
    if (!parsed) {
        Clear();
    }
    return parsed;
}

bool vxSmdReader::Parse() {
    if (!lexer->ExpectTokenString("version")) {
        return false;
    }
    const int number = lexer->ParseInt();
    if (lexer->HadError()) {
        return false;
    }
    if (number != 1) {
        lexer->Error("Unsupported smd version: %d\n", number);
        return false;
    }
    version = 1;
    // One lexer serves the link tails of all vertices; ReadVertex reloads it for each. It is a
    // local, so each way out below resets linkLexer.
    vxLexer links(SMD_LEXER_FLAGS);
    linkLexer = &links;
    vxToken token;
    while (lexer->ReadToken(&token)) {
        // Stays 0 for a skipped section. Only a negative value means failure, so an empty section,
        // which also gives 0, is accepted.
        int read = 0;
        if (IsWord(token, "nodes")) {
            // The bit records that the section was met, whatever comes of reading it. A file with
            // nodes and triangles but no skeleton ends with sections at 1 + 4 = 5.
            MarkSection(SECTION_NODES);
            read = ReadNodes();
        } else if (IsWord(token, "skeleton")) {
            MarkSection(SECTION_SKELETON);
            // A skeleton ahead of the nodes costs the file its frames but not the load: the
            // section is skipped and the triangles can still be read.
            if (nodes.Num() == 0) {
                lexer->Warning("Unread nodes when parsing frames");
                SkipSection();
            } else {
                read = ReadSkeleton();
            }
        } else if (IsWord(token, "triangles")) {
            MarkSection(SECTION_TRIANGLES);
            read = ReadTriangles();
        } else if (IsWord(token, "vertexanimation")) {
            SkipSection();
        } else {
            lexer->Warning("Unexpect token '%s'", token.c_str());
            SkipSection();
        }
        if (read < 0 || lexer->HadError()) {
            linkLexer = nullptr;
            return false;
        }
    }
    linkLexer = nullptr;
    return !lexer->HadError();
}

// Only a lower-case "end" closes a skipped section.
void vxSmdReader::SkipSection() { lexer->SkipUntilString("end"); }

int vxSmdReader::ReadNodes() {
    vxToken token;
    for (;;) {
        if (!lexer->ReadToken(&token)) {
            lexer->Error("Read EOF when parsing nodes\n");
            return -1;
        }
        if (IsWord(token, "end")) {
            return nodes.Num();
        }
        // The word that was not "end" is already the node's index, so it goes back to be read as a
        // number.
        lexer->unreadToken(&token);
        // The node joins the list before its fields are read. The reference holds because nothing
        // else is appended until the next turn, and a node left half filled by an error goes when
        // LoadText clears the reader.
        vxSmdNode& node = nodes[nodes.Append(vxSmdNode())];
        if (!ReadInt(*lexer, node.index)) {
            return -1;
        }
        if (!lexer->ReadToken(&token)) {
            lexer->Error("Read EOF when parsing nodes\n");
            return -1;
        }
        node.name = token.c_str();
        if (!ReadInt(*lexer, node.parent)) {
            return -1;
        }
        lexer->SkipRestOfLine();
    }
}

int vxSmdReader::ReadSkeleton() {
    vxToken token;
    for (;;) {
        if (!lexer->ReadToken(&token)) {
            lexer->Error("Read EOF when parsing frames\n");
            return -1;
        }
        if (IsWord(token, "end")) {
            return frames.Num();
        }
        if (!IsWord(token, "time")) {
            lexer->Error("Expect token 'time', but found '%s'\n", token.c_str());
            return -1;
        }
        // Appended first and filled in place, like a node; each "time" word starts one frame.
        vxSmdFrame& frame = frames[frames.Append(vxSmdFrame())];
        if (!ReadInt(*lexer, frame.time) || !ReadFrameBones(frame)) {
            return -1;
        }
    }
}

// One bone line a node, in node order; no "end" or "time" is looked for inside a frame. The
// first malformed number ends the read, as the lexer's error would.
bool vxSmdReader::ReadFrameBones(vxSmdFrame& frame) {
    // With 3 nodes a frame always takes 3 lines of 7 numbers, 21 in all. A frame that lists fewer
    // bones runs into the next word and fails there as a malformed number.
    frame.bones.SetNum(nodes.Num());
    for (int i = 0; i < frame.bones.Num(); i++) {
        vxSmdBonePose& pose = frame.bones[i];
        if (!ReadInt(*lexer, pose.bone) || !ReadFloats(*lexer, 3, &pose.position.x) ||
            !ReadFloats(*lexer, 3, &pose.rotation.x)) {
            return false;
        }
    }
    return true;
}

int vxSmdReader::ReadTriangles() {
    vxToken token;
    for (;;) {
        if (!lexer->ReadToken(&token)) {
            lexer->Error("Read EOF when parsing triangles\n");
            return -1;
        }
        if (IsWord(token, "end")) {
            return triangles.Num();
        }
        vxSmdTriangle& tri = triangles[triangles.Append(vxSmdTriangle())];
        tri.material = token.c_str();
        // The rest of the line belongs to the name, and its tokens are joined without the blanks
        // between them: red brick becomes "redbrick".
        while (lexer->ReadTokenOnLine(&token)) {
            tri.material += token.c_str();
        }
        // The file's first vertex line is stored last.
        if (!ReadVertex(tri.verts[2]) || !ReadVertex(tri.verts[1]) || !ReadVertex(tri.verts[0])) {
            return -1;
        }
    }
}

bool vxSmdReader::ReadVertex(vxSmdVertex& vertex) {
    float uv[2];
    if (!ReadInt(*lexer, vertex.parentBone) || !ReadFloats(*lexer, 3, &vertex.position.x) ||
        !ReadFloats(*lexer, 3, &vertex.normal.x) || !ReadFloats(*lexer, 2, uv)) {
        return false;
    }
    // The vertical texture axis is flipped: a v of 0.25 is stored as 0.75.
    vertex.texCoord.Set(uv[0], 1.0f - uv[1]);
    vertex.numLinks = 0;
    vertex.links.Clear();
    // Taken before the rest of the line is read, since that moves the lexer on.
    const int line = lexer->GetLineNum();
    vxStr rest;
    lexer->ReadRestOfLine(rest);
    rest.StripWhitespace();
    // The link data is optional: a line that stops after the texture coordinates is complete and
    // has no links.
    if (rest.Length() == 0) {
        return true;
    }
    // The link tail has a lexer of its own, so its reports name the line it came from.
    char name[64];
    vxStr::snPrintf(name, sizeof(name), "<smd bone weight line %d>", line);
    linkLexer->FreeSource();
    if (!linkLexer->LoadMemory(rest.c_str(), rest.Length(), name, 1)) {
        return false;
    }
    // The tail's errors are raised on linkLexer, which Parse does not ask. The false returned here
    // and below is what makes the load fail.
    if (!ReadInt(*linkLexer, vertex.numLinks)) {
        return false;
    }
    if (vertex.numLinks > 0) {
        // Each link needs more than one character, so a count above the tail's length cannot be
        // true and is refused before SetNum allocates for it. The tail "2 0 0.5 1 0.5" has 13
        // characters, so its count of 2 passes and 14 would not.
        if (vertex.numLinks > rest.Length()) {
            linkLexer->Error("Invalid link count: %d", vertex.numLinks);
            return false;
        }
        vertex.links.SetNum(vertex.numLinks);
        for (int i = 0; i < vertex.numLinks; i++) {
            if (!ReadInt(*linkLexer, vertex.links[i].bone) || !ReadFloats(*linkLexer, 1, &vertex.links[i].weight)) {
                return false;
            }
        }
    }
    return true;
}

int vxSmdReader::GroupTrianglesByMaterial(vxList<vxList<int32_t>>& groups, vxList<vxStr>& names) const {
    groups.Clear();
    names.Clear();
    std::unordered_map<std::string, int> byName;
    for (int t = 0; t < triangles.Num(); t++) {
        // The next free group number is offered with each name, and emplace keeps the old one if
        // the name is known. Materials a, b, a give the names a, b and the groups {0, 2} and {1}.
        const auto found = byName.emplace(triangles[t].material.c_str(), names.Num());
        if (found.second) {
            names.Append(triangles[t].material);
            // Groups grow in step with the names, so one number indexes both.
            groups.SetNum(names.Num());
        }
        groups[found.first->second].Append(t);
    }
    return names.Num();
}

bool vxSmdReader::BuildObjSurfaces(vxObjModel& model) const {
    if (triangles.Num() == 0) {
        common->Warning("No triangles in smd");
        return false;
    }
    vxList<vxList<int32_t>> groups;
    vxList<vxStr> names;
    GroupTrianglesByMaterial(groups, names);
    for (int g = 0; g < groups.Num(); g++) {
        vxObjObject* object = new vxObjObject;
        model.objects.Append(object);
        object->material = names[g];
        for (int i = 0; i < groups[g].Num(); i++) {
            const vxSmdTriangle& tri = triangles[groups[g][i]];
            // Corners are not shared, so each triangle adds three vertices: the second starts at 3
            // and gets the indexes 3, 5, 4. As the corners were stored in reverse, these are the
            // file's third, first and second vertex lines, which is the file's order rotated.
            const int first = object->vertexes.Num();
            for (const vxSmdVertex& v : tri.verts) {
                object->vertexes.Append(v.position);
                object->texcoords.Append(v.texCoord);
                object->normals.Append(v.normal);
            }
            // Corners 0, 2, 1: the file's own winding.
            object->indexes.Append(first);
            object->indexes.Append(first + 2);
            object->indexes.Append(first + 1);
        }
    }
    return true;
}

void vxSmdReader::Print() const {
    Sys_Printf("node num: %d\n", nodes.Num());
    for (int i = 0; i < nodes.Num(); i++) {
        // The first number is the list position, the second the index as written; the two may
        // differ.
        Sys_Printf("%d: %d, name=%s, parent=%d   \n", i, nodes[i].index, nodes[i].name.c_str(), nodes[i].parent);
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("frame num: %d\n", frames.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("triangle num: %d\n", triangles.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
}
