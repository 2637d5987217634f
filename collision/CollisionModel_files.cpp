// Collision files: finished models as text, so a map or model need not be built again. The
// reader checks every count, index and number against what it has read; a damaged file is
// reported with its file and line and the caller builds the models from their primitives.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "core/lib/List.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"

namespace {

// The identifier and version head each written file and are compared as exact text on loading. A
// change to the layout needs a new version here, or files in the earlier layout would pass the
// header check and be read by the wrong rules.
constexpr const char* CM_FILE_ID = "CM";
constexpr const char* CM_FILE_VERSION = "1.00";
constexpr const char* CM_FILE_EXT = "cm";
// With LEXER_NO_FATAL_ERRORS a syntax error is recorded in the lexer instead of ending the
// program. The parsers therefore ask HadError() after numbers and return false, which lets
// LoadCollisionModelText release what was read so far.
constexpr int CM_FILE_LEXER_FLAGS = LEXER_NO_STRING_CONCAT | LEXER_NO_DOLLAR_PRECOMPILE | LEXER_NO_FATAL_ERRORS;
// As deep as the builder makes trees; deeper ones would only recurse the traces' stack away.
constexpr int CM_MAX_FILE_TREE_DEPTH = 1024;
// Counts above this cannot come from a real model and would only claim memory.
constexpr int CM_MAX_FILE_COUNT = 1 << 24;

// One name and the bits it stands for. Both directions of conversion search the same table, so a
// name written to a file is found again on reading.
struct vxContentsName {
    const char* name;
    int flag;
};

// Entry 0 is special: its flag of -1 has every bit set and would match any nonzero contents, so
// both conversions start at index 1. The other entries hold one bit each. Their order here is also
// the order of names in a written string.
const vxContentsName contentsNames[] = {
    {"none", -1},           {"solid", 0x1},           {"opaque", 0x2},
    {"water", 0x4},         {"playerclip", 0x8},      {"monsterclip", 0x10},
    {"moveableclip", 0x20}, {"ikclip", 0x40},         {"blood", 0x80},
    {"body", 0x100},        {"corpse", 0x400},        {"trigger", 0x1000},
    {"aas_solid", 0x2000},  {"aas_obstacle", 0x4000}, {"flashlight_trigger", 0x8000}};
constexpr int NUM_CONTENTS_NAMES = static_cast<int>(sizeof(contentsNames) / sizeof(contentsNames[0]));

// The text grows in small steps by itself; a map's file runs to megabytes, so grow it by doubling.
void MakeRoom(vxStr& out, int extra) {
    // The extra 1 is for the terminating zero. Sizes are 256 times a power of two: a length of 300
    // with 64 extra needs 365 and reserves 512, and the requested size then stays at 512 until
    // more than that is needed.
    const int needed = out.Length() + extra + 1;
    int size = 256;
    while (size < needed) {
        size *= 2;
    }
    out.Reserve(size);
}

// Appends the writer's formats (%d, %u, %s and %f): a %f prints ten decimals and then loses
// its trailing zeros and point, so 64 is "64" and 0.5 is "0.5".
void Append(vxStr& out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Big enough for every number printed here: the largest float takes 39 digits, a sign, a point
    // and ten decimals, 51 characters in all. Strings can be longer and so never pass through this
    // buffer.
    char text[64];
    for (const char* c = fmt; *c; c++) {
        MakeRoom(out, static_cast<int>(sizeof(text)));
        // Plain characters are copied one at a time. A percent sign at the very end of the format
        // has no letter after it and is copied too, which keeps the step below from running past
        // the terminator.
        if (*c != '%' || !c[1]) {
            const char one[2] = {*c, '\0'};
            out += one;
            continue;
        }
        c++;
        if (*c == 'd') {
            snprintf(text, sizeof(text), "%d", va_arg(args, int));
        } else if (*c == 'u') {
            snprintf(text, sizeof(text), "%u", va_arg(args, unsigned int));
        } else if (*c == 's') {
            // The argument goes straight to the output, with room made for its own length, because
            // the room made at the top of the loop covers just the small buffer.
            const char* arg = va_arg(args, const char*);
            MakeRoom(out, static_cast<int>(strlen(arg)));
            out += arg;
            continue;
        } else if (*c == 'f') {
            snprintf(text, sizeof(text), "%1.10f", va_arg(args, double));
            // Trimming zeros is right only behind a decimal point; without this test a text such
            // as "100" would shrink to "1". The loop stops at the point at the latest, so
            // "64.0000000000" becomes "64." and then "64".
            if (strchr(text, '.')) {
                char* end = text + strlen(text) - 1;
                while (*end == '0') {
                    *end-- = '\0';
                }
                if (*end == '.') {
                    *end = '\0';
                }
            }
        } else {
            // An unknown letter prints as itself and takes no argument, so "%%" gives a single
            // percent sign.
            text[0] = *c;
            text[1] = '\0';
        }
        out += text;
    }
    va_end(args);
}

// A quoted name the lexer reads back as written.
void AppendQuoted(vxStr& out, const char* name) {
    // Worst case: each character needs a backslash in front, plus the two quotes. A name of 3
    // characters asks for room for 8.
    MakeRoom(out, 2 * static_cast<int>(strlen(name)) + 2);
    out += "\"";
    for (const char* c = name; *c; c++) {
        // An unescaped quote would end the string early on reading, and a lone backslash would be
        // taken as the start of an escape sequence.
        if (*c == '"' || *c == '\\') {
            out += "\\";
        }
        char one[2] = {*c, '\0'};
        out += one;
    }
    out += "\"";
}

bool IsFinite(float f) { return std::isfinite(f); }

}  // namespace

// ---- contents names ----

int CM_NumContentsNames() { return NUM_CONTENTS_NAMES; }
// The index must lie from 0 to CM_NumContentsNames() - 1; it is not checked here or in
// CM_ContentsFlag.
const char* CM_ContentsName(int index) { return contentsNames[index].name; }
int CM_ContentsFlag(int index) { return contentsNames[index].flag; }

// Joins the names of the set bits with commas: 0x5 gives "solid,water". Bits that have no entry in
// the table, such as 0x200, add nothing, and contents of 0 give an empty string.
vxStr CM_StringFromContents(int contents) {
    vxStr text;
    for (int i = 1; i < NUM_CONTENTS_NAMES; i++) {
        if (contents & contentsNames[i].flag) {
            if (text.Length()) {
                text += ",";
            }
            text += contentsNames[i].name;
        }
    }
    return text;
}

// The reverse of CM_StringFromContents: "solid,water" gives 0x1 | 0x4 = 0x5. Case does not matter,
// commas are skipped, and a repeated name changes nothing because the bits are combined with OR.
// Unknown words are passed over silently.
int CM_ContentsFromString(const char* text) {
    vxLexer src(text, static_cast<int>(strlen(text)), "ContentsFromString", LEXER_NO_ERRORS | LEXER_NO_WARNINGS);
    vxToken token;
    int contents = 0;
    while (src.ReadToken(&token)) {
        if (token == ",") {
            continue;
        }
        for (int i = 1; i < NUM_CONTENTS_NAMES; i++) {
            if (vxStr::CompareNoCase(token.c_str(), contentsNames[i].name) == 0) {
                contents |= contentsNames[i].flag;
                break;
            }
        }
    }
    return contents;
}

// ---- writing ----

void vxCollisionModelManagerLocal::CollectPolygons(vxCollisionNode* node, vxList<vxCollisionPolygon*>& out) {
    // Recurses into the first child and loops on to the second, so a long chain of second children
    // costs no stack. The same walk serves CollectBrushes.
    for (; node; node = node->axis == -1 ? nullptr : node->children[1]) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            // A polygon can be referenced from several nodes. The stamp lets it into the list
            // once, provided the caller raised visitCounter before the outermost call; with an old
            // counter value, polygons stamped by the previous walk would be left out.
            if (ref->p && ref->p->visitStamp != visitCounter) {
                ref->p->visitStamp = visitCounter;
                out.Append(ref->p);
            }
        }
        if (node->axis == -1) {
            break;
        }
        CollectPolygons(node->children[0], out);
    }
}

void vxCollisionModelManagerLocal::CollectBrushes(vxCollisionNode* node, vxList<vxCollisionBrush*>& out) {
    for (; node; node = node->axis == -1 ? nullptr : node->children[1]) {
        for (vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
            // The stamp works as in CollectPolygons, and the caller must raise visitCounter before
            // this walk as well.
            if (ref->b && ref->b->visitStamp != visitCounter) {
                ref->b->visitStamp = visitCounter;
                out.Append(ref->b);
            }
        }
        if (node->axis == -1) {
            break;
        }
        CollectBrushes(node->children[0], out);
    }
}

static void WriteNodes(vxStr& out, const vxCollisionNode* node) {
    while (node) {
        // Nodes are written parent first, then the whole first subtree, then the second. No child
        // counts or brackets are needed, since axis -1 marks a leaf: "( 0 64 ) ( -1 0 ) ( -1 0 )"
        // is one split with two leaves. ParseNodes depends on exactly this order.
        Append(out, "\t( %d %f )\n", node->axis, node->dist);
        if (node->axis == -1) {
            return;
        }
        WriteNodes(out, node->children[0]);
        node = node->children[1];
    }
}

// The order of the sections matters to the reader: edges are checked against the vertices,
// polygons need nodes and edges, and brushes need nodes. The counts of vertices and edges come
// right after the opening brace, where ReadCount looks for them.
void vxCollisionModelManagerLocal::WriteCollisionModel(vxStr& out, vxCollisionModel* model) {
    out += "collisionModel ";
    AppendQuoted(out, model->name.c_str());
    out += " {\n";

    Append(out, "\tvertices { /* numVertices = */ %d\n", model->numVertices);
    for (int i = 0; i < model->numVertices; i++) {
        const vxVec3& v = model->vertices[i].pos;
        Append(out, "\t/* %d */ ( %f %f %f )\n", i, v.x, v.y, v.z);
    }
    out += "\t}\n";

    Append(out, "\tedges { /* numEdges = */ %d\n", model->numEdges);
    for (int i = 0; i < model->numEdges; i++) {
        const vxCollisionEdge& e = model->edges[i];
        Append(out, "\t/* %d */ ( %d %d ) %d %d\n", i, e.vertexIndex[0], e.vertexIndex[1], e.isInternal, e.userCount);
    }
    out += "\t}\n";

    // Only the planes of the tree are stored, not which polygons and brushes hang on which node.
    // The reader links those into the tree again from their own records.
    out += "\tnodes {\n";
    WriteNodes(out, model->root);
    out += "\t}\n";

    vxList<vxCollisionPolygon*> polygons;
    // A new stamp value for this walk, so that marks left by earlier walks do not hide polygons
    // from it.
    visitCounter++;
    CollectPolygons(model->root, polygons);
    int polygonMemory = 0;
    for (int i = 0; i < polygons.Num(); i++) {
        // This total is only a figure for people reading the file; ParsePolygons skips it.
        polygonMemory += PolygonReportSize(polygons[i]->numEdges);
    }
    Append(out, "\tpolygons /* polygonMemory = */ %d {\n", polygonMemory);
    for (int i = 0; i < polygons.Num(); i++) {
        const vxCollisionPolygon* p = polygons[i];
        Append(out, "\t%d (", p->numEdges);
        for (int j = 0; j < p->numEdges; j++) {
            Append(out, " %d", p->edges[j]);
        }
        const vxVec3 n = p->plane.Normal();
        // The file holds the plane distance with the opposite sign of the plane's d: a d of -64 is
        // written as 64. ParsePolygons negates it again, so the two places must change together.
        // Brush planes follow the same rule.
        Append(out, " ) ( %f %f %f ) %f", n.x, n.y, n.z, -p->plane.d);
        Append(out, " ( %f %f %f )", p->bounds[0].x, p->bounds[0].y, p->bounds[0].z);
        Append(out, " ( %f %f %f ) ", p->bounds[1].x, p->bounds[1].y, p->bounds[1].z);
        AppendQuoted(out, p->material ? collisionMaterials->GetMaterialName(p->material) : "");
        out += "\n";
    }
    out += "\t}\n";

    vxList<vxCollisionBrush*> brushes;
    // Raised again so the brush walk has a stamp value of its own.
    visitCounter++;
    CollectBrushes(model->root, brushes);
    int brushMemory = 0;
    for (int i = 0; i < brushes.Num(); i++) {
        brushMemory += BrushReportSize(brushes[i]->numPlanes);
    }
    Append(out, "\tbrushes /* brushMemory = */ %d {\n", brushMemory);
    for (int i = 0; i < brushes.Num(); i++) {
        const vxCollisionBrush* b = brushes[i];
        Append(out, "\t%d {\n", b->numPlanes);
        for (int j = 0; j < b->numPlanes; j++) {
            const vxVec3 n = b->planes[j].Normal();
            Append(out, "\t\t( %f %f %f ) %f\n", n.x, n.y, n.z, -b->planes[j].d);
        }
        Append(out, "\t} ( %f %f %f )", b->bounds[0].x, b->bounds[0].y, b->bounds[0].z);
        Append(out, " ( %f %f %f ) ", b->bounds[1].x, b->bounds[1].y, b->bounds[1].z);
        // Contents are stored by name and not as a number, so bits without a name in the table do
        // not reach the file.
        AppendQuoted(out, CM_StringFromContents(b->contents).c_str());
        out += "\n";
    }
    out += "\t}\n";
    out += "}\n";
}

// The file system replaces the file whole or keeps the old one; a short write is a failure.
bool vxCollisionModelManagerLocal::WriteCollisionText(const char* fileName, const vxStr& text, const char* who) {
    // A missing file system counts as a failed write. The null test must stay first, as the second
    // half calls through the pointer.
    if (!fileSystem || fileSystem->WriteFile(fileName, text.c_str(), text.Length(), "fs_devpath") != text.Length()) {
        common->Warning("%s: Error opening file %s\n", who, fileName);
        return false;
    }
    return true;
}

// Writes the models from firstModel up to but not including lastModel, so 0 and 3 give models 0, 1
// and 2. The whole text is built in memory before one write. The CRC in the header lets a later
// load notice that the map has changed.
bool vxCollisionModelManagerLocal::WriteCollisionModelsToFile(const char* name, int firstModel, int lastModel,
                                                              unsigned int mapFileCRC) {
    vxStr fileName = name;
    fileName.SetFileExtension(CM_FILE_EXT);
    common->Printf("writing %s\n", fileName.c_str());
    vxStr text;
    Append(text, "%s \"%s\"\n\n", CM_FILE_ID, CM_FILE_VERSION);
    Append(text, "%u\n\n", mapFileCRC);
    for (int i = firstModel; i < lastModel; i++) {
        WriteCollisionModel(text, models[i]);
    }
    return WriteCollisionText(fileName.c_str(), text, "vxCollisionModelManagerLocal::WriteCollisionModelsToFile");
}

bool vxCollisionModelManagerLocal::WriteCollisionModelForMapEntity(const vxMapEntity* mapEnt, const char* filename,
                                                                   bool testTraceModel) {
    // The build tables are needed just while ModelFromMapEntity runs. They are freed before its
    // result is tested, so the failing return leaves none behind.
    AllocBuildTables();
    vxCollisionModel* model = ModelFromMapEntity(mapEnt);
    FreeBuildTables();
    if (!model) {
        return false;
    }
    // The model takes the name as it was passed in, while the file on disk gets the collision
    // extension.
    model->name = filename;
    vxStr fileName = filename;
    fileName.SetFileExtension(CM_FILE_EXT);
    common->Printf("writing %s\n", fileName.c_str());
    vxStr text;
    Append(text, "%s \"%s\"\n\n", CM_FILE_ID, CM_FILE_VERSION);
    // There is no map CRC to record for a single entity, so 0 is written. Such a file loads when
    // the caller passes a CRC of 0; any other value makes it count as out of date.
    Append(text, "%u\n\n", 0u);
    WriteCollisionModel(text, model);
    if (!WriteCollisionText(fileName.c_str(), text, "vxCollisionModelManagerLocal::WriteCollisionModelForMapEntity")) {
        ReleaseModel(model);
        return false;
    }
    // The trace model is built in a local and dropped, so this step does not affect the return
    // value. It has to come before the model is released.
    if (testTraceModel) {
        vxTraceModel trm;
        TraceModelFromCollisionModel(model, trm);
    }
    ReleaseModel(model);
    return true;
}

// ---- reading ----

namespace {

// Bytes of the file being read, so that a count can be checked against the text left.
int cmFileLength = 0;

// A count that the rest of the text can hold: every item takes at least minBytes characters.
bool ReadCount(vxLexer* src, const char* what, int minBytes, int* count) {
    const int n = src->ParseInt();
    if (src->HadError()) {
        return false;
    }
    // Uses cmFileLength, which LoadCollisionModelText must have set for this same text before any
    // parsing starts.
    const int bytesLeft = cmFileLength - src->GetFileOffset();
    // Rejects an absurd count before memory is claimed for it. A vertex as written, "( 0 0 0 )",
    // takes 9 characters, so with 90 bytes left a count of 10 passes, while 11 would need 99 and
    // fails.
    if (n < 0 || n > CM_MAX_FILE_COUNT || static_cast<long long>(n) * minBytes > bytesLeft) {
        src->Error("ParseCollisionModel: bad %s count %d", what, n);
        return false;
    }
    *count = n;
    return true;
}

bool ReadFloat(vxLexer* src, float* f) {
    *f = src->ParseFloat();
    if (src->HadError()) {
        return false;
    }
    // An infinity or NaN would spread into planes, bounds and node distances, where comparisons
    // with it no longer give a useful answer.
    if (!IsFinite(*f)) {
        src->Error("ParseCollisionModel: bad number");
        return false;
    }
    return true;
}

bool ReadVec3(vxLexer* src, vxVec3& v) {
    if (!src->ExpectTokenString("(")) {
        return false;
    }
    for (int i = 0; i < 3; i++) {
        if (!ReadFloat(src, &v[i])) {
            return false;
        }
    }
    return src->ExpectTokenString(")");
}

// Reads an optional memory figure; it is only a report, the records are sized by their counts.
void SkipOptionalInteger(vxLexer* src) {
    vxToken token;
    // A token that is not a number is put back, because it is then the opening brace the caller
    // expects next.
    if (src->ReadToken(&token) && token.type != TOKEN_NUMBER) {
        src->unreadToken(&token);
    }
}

}  // namespace

bool vxCollisionModelManagerLocal::ParseVertices(vxLexer* src, vxCollisionModel* model) {
    int n;
    if (!src->ExpectTokenString("{") || !ReadCount(src, "vertex", 9, &n)) {
        return false;
    }
    // Edges hold indices into the vertices: a second vertex section could leave them dangling.
    if (model->vertices) {
        src->Error("ParseCollisionModel: more than one vertex section");
        return false;
    }
    // At least one element is allocated even for a count of 0. The pointer is then non-null for an
    // empty section too, and that is how this method spots a second section and ParseEdges sees
    // that the vertices have been read.
    model->vertices = static_cast<vxCollisionVertex*>(
        Mem_ClearedAlloc((n > 0 ? n : 1) * static_cast<int>(sizeof(vxCollisionVertex))));
    model->maxVertices = model->numVertices = n;
    for (int i = 0; i < n; i++) {
        if (!ReadVec3(src, model->vertices[i].pos)) {
            return false;
        }
    }
    return src->ExpectTokenString("}");
}

bool vxCollisionModelManagerLocal::ParseEdges(vxLexer* src, vxCollisionModel* model) {
    int n;
    if (!src->ExpectTokenString("{") || !ReadCount(src, "edge", 11, &n)) {
        return false;
    }
    // The vertices must be there first because each edge is checked against numVertices below. A
    // second edge section is refused, since polygons already read hold indices into the first.
    if (model->vertices == nullptr || model->edges) {
        src->Error("ParseCollisionModel: edges before vertices or more than once");
        return false;
    }
    model->edges =
        static_cast<vxCollisionEdge*>(Mem_ClearedAlloc((n > 0 ? n : 1) * static_cast<int>(sizeof(vxCollisionEdge))));
    model->maxEdges = model->numEdges = n;
    model->numInternalEdges = 0;
    for (int i = 0; i < n; i++) {
        vxCollisionEdge& e = model->edges[i];
        if (!src->ExpectTokenString("(")) {
            return false;
        }
        e.vertexIndex[0] = src->ParseInt();
        e.vertexIndex[1] = src->ParseInt();
        if (!src->ExpectTokenString(")")) {
            return false;
        }
        const int isInternal = src->ParseInt();
        const int userCount = src->ParseInt();
        if (src->HadError()) {
            return false;
        }
        // With 8 vertices the indices 0 to 7 pass and 8 is refused, so later code can index the
        // vertices through an edge without testing again.
        for (int v = 0; v < 2; v++) {
            if (e.vertexIndex[v] < 0 || e.vertexIndex[v] >= model->numVertices) {
                src->Error("ParseCollisionModel: edge %d vertex %d out of range", i, e.vertexIndex[v]);
                return false;
            }
        }
        // Both values are stored in 16 bits. The test comes before the casts, as a larger count
        // such as 65536 would otherwise wrap to 0 unnoticed.
        if (isInternal < 0 || isInternal > 1 || userCount < 0 || userCount > 0xffff) {
            src->Error("ParseCollisionModel: bad edge %d", i);
            return false;
        }
        e.isInternal = static_cast<uint16_t>(isInternal);
        e.userCount = static_cast<uint16_t>(userCount);
        // The file has no total of internal edges; it is summed here from flags that are known to
        // be 0 or 1.
        model->numInternalEdges += isInternal;
    }
    return src->ExpectTokenString("}");
}

// Pre-order, without recursion: a stack of nodes whose second child is still to come.
bool vxCollisionModelManagerLocal::ParseNodes(vxLexer* src, vxCollisionModel* model) {
    if (!src->ExpectTokenString("{")) {
        return false;
    }
    // A second tree would replace the root and cut off everything already linked into the first
    // one.
    if (model->root) {
        src->Error("ParseCollisionModel: more than one node tree");
        return false;
    }
    // Holds the splits whose first subtree is being read. For a split with two leaves: the split
    // is pushed, the first leaf pops it and selects slot 1, and the second leaf finds the stack
    // empty, which ends the loop.
    vxCollisionNode* pending[CM_MAX_FILE_TREE_DEPTH + 1];
    int depth = 0;
    vxCollisionNode* parent = nullptr;
    int childSlot = 0;
    do {
        int axis;
        float dist;
        if (!src->ExpectTokenString("(")) {
            return false;
        }
        axis = src->ParseInt();
        if (src->HadError() || !ReadFloat(src, &dist) || !src->ExpectTokenString(")")) {
            return false;
        }
        if (axis < -1 || axis > 2) {
            src->Error("ParseCollisionModel: bad node axis %d", axis);
            return false;
        }
        model->numNodes++;
        vxCollisionNode* node = NewNode(model, model->numNodes <= 7 ? 8 : 256);
        // Clears the polygon and brush lists and the child pointers. Leaves keep null children,
        // and a tree left half read has null in the slots not yet filled.
        memset(node, 0, sizeof(*node));
        node->axis = axis;
        node->dist = dist;
        node->parent = parent;
        if (parent) {
            parent->children[childSlot] = node;
        } else {
            model->root = node;
        }
        if (axis != -1) {
            // Tested before the push, so a hostile or broken nesting cannot write past the end of
            // the pending array.
            if (depth >= CM_MAX_FILE_TREE_DEPTH) {
                src->Error("ParseCollisionModel: node tree deeper than %d", CM_MAX_FILE_TREE_DEPTH);
                return false;
            }
            pending[depth++] = node;
            parent = node;
            childSlot = 0;
        } else if (depth > 0) {
            // The leaf ends a subtree: go on with the second child of the nearest open node.
            parent = pending[--depth];
            childSlot = 1;
        } else {
            parent = nullptr;
        }
    } while (parent);
    return src->ExpectTokenString("}");
}

bool vxCollisionModelManagerLocal::ParsePolygons(vxLexer* src, vxCollisionModel* model) {
    SkipOptionalInteger(src);
    if (!src->ExpectTokenString("{")) {
        return false;
    }
    // Edges are needed for the index check, and the root because each polygon is linked into the
    // tree as soon as it is read.
    if (!model->root || !model->edges) {
        src->Error("ParseCollisionModel: polygons before nodes or edges");
        return false;
    }
    vxToken token;
    while (!src->CheckTokenString("}")) {
        int numEdges = src->ParseInt();
        if (src->HadError()) {
            return false;
        }
        // The upper limit also protects the fixed array below; fewer than 3 edges enclose no area.
        if (numEdges < 3 || numEdges > CM_MAX_POLYGON_EDGES) {
            src->Error("ParseCollisionModel: polygon with %d edges", numEdges);
            return false;
        }
        int edges[CM_MAX_POLYGON_EDGES];
        if (!src->ExpectTokenString("(")) {
            return false;
        }
        for (int i = 0; i < numEdges; i++) {
            edges[i] = src->ParseInt();
            if (src->HadError()) {
                return false;
            }
            // Edge 0 is the dummy edge: a signed number cannot name it.
            if (edges[i] == 0 || edges[i] <= -model->numEdges || edges[i] >= model->numEdges) {
                src->Error("ParseCollisionModel: polygon edge %d out of range", edges[i]);
                return false;
            }
        }
        vxVec3 normal;
        float dist;
        vxBounds bounds;
        if (!src->ExpectTokenString(")") || !ReadVec3(src, normal) || !ReadFloat(src, &dist) ||
            !ReadVec3(src, bounds[0]) || !ReadVec3(src, bounds[1]) || !src->ExpectTokenType(TOKEN_STRING, 0, &token)) {
            return false;
        }
        // Allocated only after the whole record has been read, so a damaged record leaves no
        // half-filled polygon in the model.
        vxCollisionPolygon* p = NewPolygon(model, numEdges);
        for (int i = 0; i < numEdges; i++) {
            p->edges[i] = edges[i];
        }
        p->plane.SetNormal(normal);
        p->plane.d = -dist;
        p->bounds = bounds;
        p->material = collisionMaterials->FindMaterial(token.c_str(), true);
        // The file stores the material's name alone. The contents come from the material as it is
        // now, not as it was when the file was written.
        p->contents = collisionMaterials->GetContentFlags(p->material);
        p->visitStamp = 0;
        LinkPolygonIntoTree(model, model->root, nullptr, p);
    }
    return true;
}

bool vxCollisionModelManagerLocal::ParseBrushes(vxLexer* src, vxCollisionModel* model) {
    SkipOptionalInteger(src);
    if (!src->ExpectTokenString("{")) {
        return false;
    }
    if (!model->root) {
        src->Error("ParseCollisionModel: brushes before nodes");
        return false;
    }
    vxToken token;
    vxList<vxPlane> planes;
    while (!src->CheckTokenString("}")) {
        int numPlanes;
        if (!ReadCount(src, "plane", 6, &numPlanes) || !src->ExpectTokenString("{")) {
            return false;
        }
        // One list serves all brushes and must be emptied for each, or the planes of the brush
        // before would come first.
        planes.SetNum(0);
        for (int i = 0; i < numPlanes; i++) {
            vxVec3 normal;
            float dist;
            if (!ReadVec3(src, normal) || !ReadFloat(src, &dist)) {
                return false;
            }
            vxPlane plane;
            plane.SetNormal(normal);
            plane.d = -dist;
            planes.Append(plane);
        }
        vxBounds bounds;
        if (!src->ExpectTokenString("}") || !ReadVec3(src, bounds[0]) || !ReadVec3(src, bounds[1]) ||
            !src->ReadToken(&token)) {
            // Running out of text is not an error to the lexer by itself, so one is raised here to
            // get the file and position reported.
            if (!src->HadError()) {
                src->Error("ParseCollisionModel: brush contents missing");
            }
            return false;
        }
        // Contents may be a plain number, taken directly as bits, or a string of names as the
        // writer produces. "solid,opaque" gives 0x3.
        const int contents =
            token.type == TOKEN_NUMBER ? static_cast<int>(token.GetIntValue()) : CM_ContentsFromString(token.c_str());
        vxCollisionBrush* b = NewBrush(model, numPlanes);
        for (int i = 0; i < numPlanes; i++) {
            b->planes[i] = planes[i];
        }
        b->bounds = bounds;
        b->contents = contents;
        // A brush record names no material and no source primitive, so both fields get neutral
        // values.
        b->material = nullptr;
        b->primitiveIndex = 0;
        b->visitStamp = 0;
        LinkBrushIntoTree(model, model->root, nullptr, b);
    }
    return true;
}

bool vxCollisionModelManagerLocal::ParseCollisionModel(vxLexer* src) {
    if (numModels >= CM_MAX_MODELS) {
        common->Error("LoadModel: no free slots");
    }
    vxCollisionModel* model = NewModel();
    // The model enters the table before anything of it is parsed. If a section fails,
    // LoadCollisionModelText finds the partial model there and releases it, so the failing returns
    // below need no cleanup of their own.
    models[numModels++] = model;
    vxToken token;
    if (!src->ExpectTokenType(TOKEN_STRING, 0, &token)) {
        return false;
    }
    model->name = token;
    if (!src->ExpectTokenString("{")) {
        return false;
    }
    while (!src->CheckTokenString("}")) {
        // At the end of the text the check for the closing brace fails as well, so this read is
        // what stops the loop on a file cut short.
        if (!src->ReadToken(&token)) {
            src->Error("ParseCollisionModel: end of file inside a model");
            return false;
        }
        bool ok;
        if (token == "vertices") {
            ok = ParseVertices(src, model);
        } else if (token == "edges") {
            ok = ParseEdges(src, model);
        } else if (token == "nodes") {
            ok = ParseNodes(src, model);
        } else if (token == "polygons") {
            ok = ParsePolygons(src, model);
        } else if (token == "brushes") {
            ok = ParseBrushes(src, model);
        } else {
            src->Error("ParseCollisionModel: bad token \"%s\"", token.c_str());
            ok = false;
        }
        if (!ok || src->HadError()) {
            return false;
        }
    }
    // The steps below all start from the root, so a model without a tree cannot be finished.
    if (!model->root) {
        src->Error("ParseCollisionModel: model without nodes");
        return false;
    }
    // A file may leave out the vertices or edges. One cleared element keeps the pointers non-null
    // while the counts stay 0.
    if (!model->vertices) {
        model->vertices = static_cast<vxCollisionVertex*>(Mem_ClearedAlloc(sizeof(vxCollisionVertex)));
    }
    if (!model->edges) {
        model->edges = static_cast<vxCollisionEdge*>(Mem_ClearedAlloc(sizeof(vxCollisionEdge)));
    }
    // Derived data is worked out only now, when all sections are in, since none of it is stored in
    // the file. Raising visitCounter first makes the stamps of earlier walks stale.
    visitCounter++;
    ComputeEdgeNormals(model, model->root);
    NodeBounds(model->bounds, model->root);
    model->contents = NodeContents(model->root);
    // Adds up the fixed report sizes per item, not the bytes really allocated. The memory figures
    // in the file play no part in it.
    model->usedMemory = model->numVertices * CM_VERTEX_REPORT_SIZE + model->numEdges * CM_EDGE_REPORT_SIZE +
                        model->polygonMemory + model->brushMemory + model->numNodes * CM_NODE_REPORT_SIZE +
                        (model->numPolygonRefs + model->numBrushRefs) * CM_REF_REPORT_SIZE;
    return true;
}

bool vxCollisionModelManagerLocal::LoadCollisionModelFile(const char* name, unsigned int mapFileCRC) {
    if (!models) {
        return false;
    }
    vxStr fileName = name;
    fileName.SetFileExtension(CM_FILE_EXT);
    if (!vxLib::fileSystem) {
        return false;
    }
    void* buffer = nullptr;
    const int length = vxLib::fileSystem->ReadFile(fileName.c_str(), &buffer);
    // A file that cannot be read returns false without a message, leaving the caller to build the
    // models instead.
    if (length < 0 || !buffer) {
        return false;
    }
    const bool read = LoadCollisionModelText(fileName.c_str(), static_cast<const char*>(buffer), length, mapFileCRC);
    // The buffer is released whether or not the parse succeeded, and only after it, because the
    // lexer works on this text.
    vxLib::fileSystem->FreeFile(buffer);
    return read;
}

bool vxCollisionModelManagerLocal::LoadCollisionModelText(const char* fileName, const char* text, int length,
                                                          unsigned int mapFileCRC) {
    if (!models) {
        return false;
    }
    vxLexer src(CM_FILE_LEXER_FLAGS);
    if (!src.LoadMemory(text, length, fileName)) {
        return false;
    }
    cmFileLength = length;
    vxToken token;
    if (!src.ReadToken(&token) || token != CM_FILE_ID) {
        common->Warning("%s is not an CM file.", fileName);
        return false;
    }
    // Compared as text, not as a number: "1.0" would not match "1.00".
    if (!src.ReadToken(&token) || token != CM_FILE_VERSION) {
        common->Warning("%s has version %s instead of %s", fileName, token.c_str(), CM_FILE_VERSION);
        return false;
    }
    if (!src.ReadToken(&token) || token.type != TOKEN_NUMBER || !(token.subtype & NUMBER_INTEGER)) {
        common->Warning("%s has no map file CRC", fileName);
        return false;
    }
    const unsigned int crc = token.GetIntValue();
    // A caller that passes 0 skips the comparison and accepts a file with any CRC. A mismatch is
    // an ordinary result of editing the map, so it is printed and not given as a warning.
    if (mapFileCRC && crc != mapFileCRC) {
        common->Printf("%s is out of date\n", fileName);
        return false;
    }
    // Models of a file that turns out damaged leave the table again, so the caller's rebuild
    // starts from the same table it would have without the file.
    const int firstModel = numModels;
    bool ok = true;
    // Reading fails at the end of the text, which ends the loop with ok still true. A file with a
    // header and no models therefore counts as loaded.
    while (ok && src.ReadToken(&token)) {
        if (token == "collisionModel") {
            ok = ParseCollisionModel(&src) && !src.HadError();
        } else {
            src.Error("vxCollisionModelManagerLocal::LoadCollisionModelFile: bad token \"%s\"", token.c_str());
            ok = false;
        }
    }
    // HadError() is asked once more, because a lexer error can also be what made ReadToken fail
    // and end the loop.
    if (!ok || src.HadError()) {
        // Drops every model this file added, including those that were read in full. With
        // firstModel 3 and a failure in the file's second model, numModels is 5: slots 4 and 3 are
        // released and cleared, and the count is back at 3.
        while (numModels > firstModel) {
            numModels--;
            ReleaseModel(models[numModels]);
            models[numModels] = nullptr;
        }
        return false;
    }
    return true;
}
