// The navigation file's loader: the header checks, the settings block and the eleven
// sections, then one pass that checks every number of the file against its list and the
// shape and depth of the area tree, so that the queries and the runtime can follow them.
#include <cstdint>
#include <vector>

#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "game/ai/AASFileLocal.h"

namespace {

// Turns the text of a navigation file into the lists of vxAASFileLocal. Load checks the header,
// empties the lists, then hands each section keyword to the parser that appends that section's
// entries, in whatever order the sections come. Numbers that point into other lists are stored as
// read, because their targets may not be loaded yet; Validate checks them once the text is used
// up. Reachability destinations are the exception, checked and linked at the end of the areas
// section. FinishAreas runs last, on numbers already checked.
const char* const AAS_FILEID = "VurnAAS";
// Compared as token text, not as a number, so a file marked 1.7 does not match.
const char* const AAS_FILEVERSION = "1.07";

// The fewest bytes an entry of each section can take: its number, the parenthesised values
// (one character each, a blank between two) and, for an area, its reachability count and
// braces. A count beyond what the rest of the text can hold is refused before it sizes a list.
const int MIN_PLANE_BYTES = 10;
// "0(1 2 3)" is the shortest vertex: one digit, two parentheses, three values and two blanks make
// 8. A new field in an entry raises its minimum by 2; a minimum set too high would refuse valid
// files.
const int MIN_VERTEX_BYTES = 8;
const int MIN_EDGE_BYTES = 6;
const int MIN_INDEX_BYTES = 4;
const int MIN_FACE_BYTES = 14;
// Six values take 14 bytes as in a face; the reachability count and its two braces add 3.
const int MIN_AREA_BYTES = 17;
const int MIN_NODE_BYTES = 8;
const int MIN_PORTAL_BYTES = 12;
const int MIN_CLUSTER_BYTES = 10;
// Type and destination with the blank between them take 3 bytes, the two points "(1 2 3)" 7 each,
// and edge and travel time with their blank 3, which makes 20. A special one's dictionary block
// comes on top.
const int MIN_REACH_BYTES = 20;

// The file's narrow fields keep the low bits of what was written.
short LowShort(int value) { return static_cast<short>(static_cast<unsigned short>(value & 0xffff)); }
// 65537 becomes 1 here. LowShort also brings back the sign: 65535 becomes -1, and 40000 becomes
// -25536, which the range checks on area numbers refuse.
unsigned short LowUShort(int value) { return static_cast<unsigned short>(value & 0xffff); }

// The bit of each section in the mask of sections read.
enum {
    SECTION_PLANES = 1 << 0,
    SECTION_VERTICES = 1 << 1,
    SECTION_EDGES = 1 << 2,
    SECTION_EDGEINDEX = 1 << 3,
    SECTION_FACES = 1 << 4,
    SECTION_FACEINDEX = 1 << 5,
    SECTION_AREAS = 1 << 6,
    SECTION_NODES = 1 << 7,
    SECTION_PORTALS = 1 << 8,
    SECTION_PORTALINDEX = 1 << 9,
    SECTION_CLUSTERS = 1 << 10
};

// Frees the text the lexer reads in place once the load is over.
class vxFileText {
public:
    explicit vxFileText(const char* fileName) {
        // Without a file system or with an empty name nothing is read: data stays null and length
        // -1, which Load takes as a failed read.
        if (vxLib::fileSystem && fileName[0]) {
            length = vxLib::fileSystem->ReadFile(fileName, &data, nullptr);
        }
    }
    ~vxFileText() {
        if (data) {
            vxLib::fileSystem->FreeFile(data);
        }
    }
    // The object owns the buffer; a copy would free it a second time.
    vxFileText(const vxFileText&) = delete;
    vxFileText& operator=(const vxFileText&) = delete;

    void* data = nullptr;
    int length = -1;
};

}  // namespace

// Reads the part of a reachability that both kinds share, in the fixed order of the file's line.
// The starting area is not in the line; ParseReachabilities knows it from the area being read.
bool vxAASReachability::Read(vxLexer& src) {
    vxToken token;
    // Looks one token ahead only to tell the end of the text from a value. The token is put back
    // because ParseInt reads it again.
    if (!src.ReadToken(&token)) {
        src.Error("couldn't read expected reachability");
        return false;
    }
    src.unreadToken(&token);
    travelType = src.ParseInt();
    toAreaNum = LowShort(src.ParseInt());
    src.Parse1DMatrix(3, start.ToFloatPtr());
    src.Parse1DMatrix(3, end.ToFloatPtr());
    edgeNum = src.ParseInt();
    travelTime = LowUShort(src.ParseInt());
    return true;
}

bool vxAASReachability_Special::ReadDict(vxLexer& src) {
    src.ExpectTokenString("{");
    vxToken key;
    vxToken value;
    // A key may be any token, but its value must be a string. The closing brace is recognised only
    // where a key is due, so a value of "}" does not end the block.
    while (src.ReadToken(&key)) {
        if (key == "}") {
            return true;
        }
        if (!src.ExpectTokenType(TOKEN_STRING, 0, &value)) {
            return false;
        }
        dict.Set(key.c_str(), value.c_str());
    }
    // Reached only when the text runs out before the closing brace.
    src.Error("special reachability without its closing '}'");
    return false;
}

// Reads a section's count and refuses one the remaining text cannot hold, so that a damaged number
// does not cause a huge allocation. Zero and negative counts pass; the section macro treats both
// as empty. textLength must be set before this is called, which Load does.
bool vxAASFileLocal::ParseCount(vxLexer& src, const char* section, int minEntryBytes, int& count) {
    count = src.ParseInt();
    const int remaining = textLength - src.GetFileOffset();
    // Dividing the remaining bytes avoids the overflow that count * minEntryBytes could have. With
    // 100 bytes left and 10 per plane, 10 planes pass and 11 are refused.
    if (count > 0 && count > remaining / minEntryBytes) {
        common->Warning("AAS file '%s': %s count %d is more than the rest of the file holds", name.c_str(), section,
                        count);
        return false;
    }
    return true;
}

// Steps over the number in front of an entry. It fails only at the end of the text, which stops
// the section's loop there instead of letting it run on for the rest of the count.
bool vxAASFileLocal::ParseEntryNumber(vxLexer& src) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        src.Error("the file ends inside a section");
        return false;
    }
    src.unreadToken(&token);
    src.ParseInt();  // the entry's number is not used: entries count in file order
    return true;
}

// Sections whose count is 0 or less hold nothing between their braces.
#define VX_AAS_SECTION_START(list, section, minBytes)                    \
    int count = 0;                                                       \
    if (!ParseCount(src, section, minBytes, count)) {                    \
        return false;                                                    \
    }                                                                    \
    if (count <= 0) {                                                    \
        list.Clear();                                                    \
        return src.ExpectTokenString("{") && src.ExpectTokenString("}"); \
    }                                                                    \
    list.Resize(count);                                                  \
    if (!src.ExpectTokenString("{")) {                                   \
        return false;                                                    \
    }

// The section macro declares count and can return from the method by itself: false for a refused
// count or a missing brace, or the result of the brace check for an empty section. Code after it
// can rely on count being above 0 and the opening brace being read. The other section parsers
// begin the same way.
bool vxAASFileLocal::ParsePlanes(vxLexer& src) {
    VX_AAS_SECTION_START(planeList, "planes", MIN_PLANE_BYTES)
    for (int i = 0; i < count; i++) {
        float values[4];
        if (!ParseEntryNumber(src) || !src.Parse1DMatrix(4, values)) {
            return false;
        }
        // The fourth value changes sign on the way in: (0 0 1 64) is stored as vxPlane(0, 0, 1,
        // -64). Code that writes planes in this format has to turn the sign back.
        planeList.Append(vxPlane(values[0], values[1], values[2], -values[3]));
    }
    return src.ExpectTokenString("}");
}

bool vxAASFileLocal::ParseVertices(vxLexer& src) {
    VX_AAS_SECTION_START(vertices, "vertices", MIN_VERTEX_BYTES)
    for (int i = 0; i < count; i++) {
        vxVec3 v;
        if (!ParseEntryNumber(src) || !src.Parse1DMatrix(3, v.ToFloatPtr())) {
            return false;
        }
        vertices.Append(v);
    }
    return src.ExpectTokenString("}");
}

bool vxAASFileLocal::ParseEdges(vxLexer& src) {
    VX_AAS_SECTION_START(edges, "edges", MIN_EDGE_BYTES)
    for (int i = 0; i < count; i++) {
        if (!ParseEntryNumber(src)) {
            return false;
        }
        // The vertex numbers are stored as read. The vertices section may come later in the file,
        // so Validate compares them with the list.
        vxAASEdge edge;
        src.ExpectTokenString("(");
        edge.vertexNum[0] = src.ParseInt();
        edge.vertexNum[1] = src.ParseInt();
        src.ExpectTokenString(")");
        edges.Append(edge);
    }
    return src.ExpectTokenString("}");
}

// The one-value sections: edgeIndex, faceIndex and portalIndex.
static bool ParseIndexEntries(vxLexer& src, vxList<int>& list, int count, bool (vxAASFileLocal::*entryNumber)(vxLexer&),
                              vxAASFileLocal& file) {
    // The entry reader comes in as a member pointer and is called on file, so a failure stops the
    // loop as it does in the other sections. The pointer is formed inside the calling member, so
    // this free function does not need access to that member's name.
    for (int i = 0; i < count; i++) {
        if (!(file.*entryNumber)(src)) {
            return false;
        }
        src.ExpectTokenString("(");
        // The sign is kept: edgeIndex and faceIndex may hold negative references, which Validate
        // measures by their size, while portalIndex must not be negative.
        list.Append(src.ParseInt());
        src.ExpectTokenString(")");
    }
    return src.ExpectTokenString("}");
}

bool vxAASFileLocal::ParseEdgeIndex(vxLexer& src) {
    VX_AAS_SECTION_START(edgeIndex, "edgeIndex", MIN_INDEX_BYTES)
    return ParseIndexEntries(src, edgeIndex, count, &vxAASFileLocal::ParseEntryNumber, *this);
}

bool vxAASFileLocal::ParseFaces(vxLexer& src) {
    VX_AAS_SECTION_START(faces, "faces", MIN_FACE_BYTES)
    for (int i = 0; i < count; i++) {
        if (!ParseEntryNumber(src)) {
            return false;
        }
        vxAASFace face;
        src.ExpectTokenString("(");
        face.planeNum = LowUShort(src.ParseInt());
        face.flags = LowUShort(src.ParseInt());
        face.areas[0] = LowShort(src.ParseInt());
        face.areas[1] = LowShort(src.ParseInt());
        // The file gives the first edge before the edge count, the reverse of the order in
        // vxAASFace. Areas and clusters have the same swap, so fields are filled by name and the
        // read order must stay as it is.
        face.firstEdge = src.ParseInt();
        face.numEdges = src.ParseInt();
        src.ExpectTokenString(")");
        faces.Append(face);
    }
    return src.ExpectTokenString("}");
}

bool vxAASFileLocal::ParseFaceIndex(vxLexer& src) {
    VX_AAS_SECTION_START(faceIndex, "faceIndex", MIN_INDEX_BYTES)
    return ParseIndexEntries(src, faceIndex, count, &vxAASFileLocal::ParseEntryNumber, *this);
}

// Reads the reachabilities that follow an area's values. The area must already be in the list,
// since records are linked into areas[areaNum] as they are read. A count of 0 or less reads no
// records but still expects the two braces.
bool vxAASFileLocal::ParseReachabilities(vxLexer& src, int areaNum) {
    const int count = src.ParseInt();
    if (count > (textLength - src.GetFileOffset()) / MIN_REACH_BYTES) {
        common->Warning("AAS file '%s': areas entry %d: reachability count %d is more than the rest of the file holds",
                        name.c_str(), areaNum, count);
        return false;
    }
    src.ExpectTokenString("{");
    for (int i = 0; i < count; i++) {
        // The type decides which class to allocate, and it is known only after the shared fields
        // are read; so they go into a temporary first and are then copied.
        vxAASReachability read;
        if (!read.Read(src)) {
            return false;
        }
        vxAASReachability_Special* special = nullptr;
        vxAASReachability* reach;
        // Compared as a whole value, not as a bit, so a type that combines TRAVEL_SPECIAL with
        // other bits gets a plain record and no dictionary is read for it.
        if (read.travelType == TRAVEL_SPECIAL) {
            special = new vxAASReachability_Special;
            reach = special;
        } else {
            reach = new vxAASReachability;
        }
        reach->CopyBase(read);
        reach->fromAreaNum = LowShort(areaNum);
        // Linked before its dictionary is read, so the file frees it whatever happens next.
        vxAASArea& area = areas[areaNum];
        // Each record goes to the head, so the list runs against the file's order: A, B, C in the
        // file are walked as C, B, A.
        reach->next = area.reach;
        area.reach = reach;
        if (special && !special->ReadDict(src)) {
            return false;
        }
    }
    src.ExpectTokenString("}");
    return true;
}

bool vxAASFileLocal::ParseAreas(vxLexer& src) {
    VX_AAS_SECTION_START(areas, "areas", MIN_AREA_BYTES)
    for (int i = 0; i < count; i++) {
        if (!ParseEntryNumber(src)) {
            return false;
        }
        vxAASArea area;
        src.ExpectTokenString("(");
        area.flags = LowUShort(src.ParseInt());
        area.contents = LowUShort(src.ParseInt());
        area.firstFace = src.ParseInt();
        area.numFaces = src.ParseInt();
        area.cluster = LowShort(src.ParseInt());
        area.clusterAreaNum = LowShort(src.ParseInt());
        src.ExpectTokenString(")");
        // The file holds neither bounds nor center. They stay zero until FinishAreas works them
        // out after validation.
        area.bounds.Zero();
        area.center.Zero();
        // Must be null before the first reachability is linked, because the old head becomes the
        // new record's next and the last next ends the list.
        area.reach = nullptr;
        area.rev_reach = nullptr;
        // The same rule as AreaContentsTravelFlags, applied to the local record because it is not
        // in the list yet.
        area.travelFlags = (area.contents & AREACONTENTS_WATER) ? TRAVEL_WATER : TRAVEL_AIR;
        // Append returns the number the area got. It counts in file order and stands in for the
        // entry's written number, which is skipped.
        const int areaNum = areas.Append(area);
        if (!ParseReachabilities(src, areaNum)) {
            return false;
        }
    }
    if (!src.ExpectTokenString("}")) {
        return false;
    }
    // Linking waits for the whole section because a reachability may lead to an area that comes
    // later in it.
    return LinkReadReachabilities();
}

// Checks each destination, then builds the incoming lists. The whole check comes first because
// LinkReversedReachability uses toAreaNum as an index without a test of its own. Area 0 is
// accepted as a destination.
bool vxAASFileLocal::LinkReadReachabilities() {
    for (int i = 0; i < areas.Num(); i++) {
        for (const vxAASReachability* reach = areas[i].reach; reach; reach = reach->next) {
            if (reach->toAreaNum < 0 || reach->toAreaNum >= areas.Num()) {
                ReportDamage("areas", i, "has a reachability into an area outside the list");
                return false;
            }
        }
    }
    LinkReversedReachability();
    return true;
}

bool vxAASFileLocal::ParseNodes(vxLexer& src) {
    VX_AAS_SECTION_START(nodes, "nodes", MIN_NODE_BYTES)
    for (int i = 0; i < count; i++) {
        if (!ParseEntryNumber(src)) {
            return false;
        }
        vxAASNode node;
        src.ExpectTokenString("(");
        node.planeNum = LowUShort(src.ParseInt());
        // A child above 0 is a node, below 0 an area with its sign turned, and 0 is solid: -5
        // leads to area 5. Both sorts are checked in Validate.
        node.children[0] = src.ParseInt();
        node.children[1] = src.ParseInt();
        src.ExpectTokenString(")");
        nodes.Append(node);
    }
    return src.ExpectTokenString("}");
}

bool vxAASFileLocal::ParsePortals(vxLexer& src) {
    VX_AAS_SECTION_START(portals, "portals", MIN_PORTAL_BYTES)
    for (int i = 0; i < count; i++) {
        if (!ParseEntryNumber(src)) {
            return false;
        }
        vxAASPortal portal;
        src.ExpectTokenString("(");
        portal.areaNum = LowShort(src.ParseInt());
        portal.clusters[0] = LowShort(src.ParseInt());
        portal.clusters[1] = LowShort(src.ParseInt());
        portal.clusterAreaNum[0] = LowShort(src.ParseInt());
        portal.clusterAreaNum[1] = LowShort(src.ParseInt());
        // Not in the file, so it gets a defined value here until the runtime fills it.
        portal.maxAreaTravelTime = 0;
        src.ExpectTokenString(")");
        portals.Append(portal);
    }
    return src.ExpectTokenString("}");
}

bool vxAASFileLocal::ParsePortalIndex(vxLexer& src) {
    VX_AAS_SECTION_START(portalIndex, "portalIndex", MIN_INDEX_BYTES)
    return ParseIndexEntries(src, portalIndex, count, &vxAASFileLocal::ParseEntryNumber, *this);
}

bool vxAASFileLocal::ParseClusters(vxLexer& src) {
    VX_AAS_SECTION_START(clusters, "clusters", MIN_CLUSTER_BYTES)
    for (int i = 0; i < count; i++) {
        if (!ParseEntryNumber(src)) {
            return false;
        }
        vxAASCluster cluster;
        src.ExpectTokenString("(");
        cluster.numAreas = src.ParseInt();
        cluster.numReachableAreas = src.ParseInt();
        // The first portal comes before the portal count here, while vxAASCluster declares them
        // the other way round.
        cluster.firstPortal = src.ParseInt();
        cluster.numPortals = src.ParseInt();
        src.ExpectTokenString(")");
        clusters.Append(cluster);
    }
    return src.ExpectTokenString("}");
}

#undef VX_AAS_SECTION_START

// Loads fileName into this object and returns whether it can be used. name and crc are set before
// the file is read, so they change even when the load fails. After a failure past the header the
// lists may be partly filled; reachabilities read so far are linked to their areas, so the
// destructor frees them.
bool vxAASFileLocal::Load(const vxStr& fileName, unsigned int mapFileCRC) {
    // Declared before the lexer, so it is destroyed after it and the text outlives its reader on
    // each return path.
    const vxFileText text(fileName.c_str());
    vxLexer src(LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
    name = fileName;
    crc = mapFileCRC;

    common->Printf("[Load AAS]\n");
    common->Printf("loading %s\n", name.c_str());

    // An unreadable file fails without a warning from here; the later refusals report a reason.
    if (text.length < 0 || !text.data) {
        return false;
    }
    textLength = text.length;
    src.LoadMemory(static_cast<const char*>(text.data), text.length, name.c_str());

    if (!src.ExpectTokenString(AAS_FILEID)) {
        common->Warning("Not an AAS file: '%s'", name.c_str());
        return false;
    }
    vxToken token;
    if (!src.ReadToken(&token) || token != AAS_FILEVERSION) {
        common->Warning("AAS file '%s' has version %s instead of %s", name.c_str(), token.c_str(), AAS_FILEVERSION);
        return false;
    }
    if (!src.ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &token)) {
        common->Warning("AAS file '%s' has no map file CRC", name.c_str());
        return false;
    }
    // A mapFileCRC of 0 skips the comparison and accepts a file built for whatever map state; the
    // number must still be present in the header.
    if (mapFileCRC && token.GetIntValue() != mapFileCRC) {
        common->Warning("AAS file '%s' is out of date", name.c_str());
        return false;
    }

    // The parsers append, so the lists must start empty for entry numbers to count from 0. It
    // comes after the header checks, so a file refused there leaves the lists as they stood.
    Clear();

    struct Section {
        const char* keyword;
        int bit;
        bool (vxAASFileLocal::*parse)(vxLexer&);
    };
    // A new section needs its keyword, a bit of its own and a parser here. The parser must read up
    // to and including the closing brace, because the loop takes the next token as a keyword.
    static const Section sections[] = {
        {"planes", SECTION_PLANES, &vxAASFileLocal::ParsePlanes},
        {"vertices", SECTION_VERTICES, &vxAASFileLocal::ParseVertices},
        {"edges", SECTION_EDGES, &vxAASFileLocal::ParseEdges},
        {"edgeIndex", SECTION_EDGEINDEX, &vxAASFileLocal::ParseEdgeIndex},
        {"faces", SECTION_FACES, &vxAASFileLocal::ParseFaces},
        {"faceIndex", SECTION_FACEINDEX, &vxAASFileLocal::ParseFaceIndex},
        {"areas", SECTION_AREAS, &vxAASFileLocal::ParseAreas},
        {"nodes", SECTION_NODES, &vxAASFileLocal::ParseNodes},
        {"portals", SECTION_PORTALS, &vxAASFileLocal::ParsePortals},
        {"portalIndex", SECTION_PORTALINDEX, &vxAASFileLocal::ParsePortalIndex},
        {"clusters", SECTION_CLUSTERS, &vxAASFileLocal::ParseClusters},
    };
    int sectionsRead = 0;
    // No section is demanded here. One that is absent leaves its list empty, and Validate refuses
    // the file if something refers into it; without nodes or planes it fails in every case.
    while (src.ReadToken(&token)) {
        if (token == "settings") {
            if (!settings.FromParser(src)) {
                return false;
            }
            continue;
        }
        const Section* section = nullptr;
        for (const Section& s : sections) {
            if (token == s.keyword) {
                section = &s;
                break;
            }
        }
        // An unknown keyword ends the load, since the loop has no way to tell how much text
        // belongs to it.
        if (!section) {
            src.Error("vxAASFileLocal::Load: bad token \"%s\"", token.c_str());
            return false;
        }
        // A second copy of a section would renumber the first one's entries and link its
        // reachabilities twice.
        if (sectionsRead & section->bit) {
            common->Warning("AAS file '%s' holds the section %s twice", name.c_str(), section->keyword);
            return false;
        }
        sectionsRead |= section->bit;
        if (!(this->*(section->parse))(src)) {
            return false;
        }
    }

    int depth = 0;
    // Comes before the depth test and FinishAreas, since depth is set only when validation reaches
    // the tree, and the area calculations follow numbers that have to be in range.
    if (!Validate(depth)) {
        return false;
    }
    // A depth of exactly 128 still passes.
    if (depth > MAX_AAS_TREE_DEPTH) {
        // Deeper than the trace's stack: refused rather than failing in the middle of a game.
        src.Error("vxAASFileLocal::Load: tree depth = %d", depth);
        return false;
    }
    FinishAreas();
    common->Printf("done.\n");
    return true;
}

void vxAASFileLocal::ReportDamage(const char* section, int entry, const char* what) const {
    // The last argument completes the sentence, as in "faces entry 7 names a plane outside the
    // list". This only reports; the caller has to return its own failure.
    common->Warning("AAS file '%s': %s entry %d %s", name.c_str(), section, entry, what);
}

namespace {

// Whether entries first .. first + count - 1 lie in a list of size num; no entries always do.
bool RangeInList(int first, int count, int num) {
    // An empty range passes whatever its first number is, because nothing is read through it.
    if (count == 0) {
        return true;
    }
    // Added in 64 bits, so a first number near the top of int does not wrap to a negative sum. In
    // a list of 10, first 8 with count 2 passes and count 3 does not.
    return count > 0 && first >= 0 && static_cast<int64_t>(first) + count <= num;
}

// Takes 64 bits so that a caller can pass a negated int, even the lowest one.
bool InList(int64_t n, int num) { return n >= 0 && n < num; }

// A signed reference to a real entry: entry 0 is the dummy that nothing refers to.
bool SignedInList(int n, int num) {
    // Widened before the sign is turned, because the lowest int has no positive counterpart in 32
    // bits. In a list of 4, the references 3 and -3 pass, while 0, 4 and -4 fail.
    const int64_t a = n < 0 ? -static_cast<int64_t>(n) : n;
    return a >= 1 && a < num;
}

}  // namespace

// Checks the loaded numbers against their lists and stops at the first bad entry, changing
// nothing. treeDepth is written only if the checks before the tree pass; it is then the depth, or
// -1 if the nodes form no tree.
bool vxAASFileLocal::Validate(int& treeDepth) const {
    if (settings.numBoundingBoxes < 1) {
        common->Warning("AAS file '%s' has no valid bounding box", name.c_str());
        return false;
    }
    const int numPlanes = planeList.Num();
    // Entry 0 of edges, faces and nodes is the dummy: nothing may refer to it, so its numbers
    // are never followed.
    for (int i = 1; i < edges.Num(); i++) {
        if (!InList(edges[i].vertexNum[0], vertices.Num()) || !InList(edges[i].vertexNum[1], vertices.Num())) {
            ReportDamage("edges", i, "names a vertex outside the list");
            return false;
        }
    }
    for (int i = 0; i < edgeIndex.Num(); i++) {
        if (!SignedInList(edgeIndex[i], edges.Num())) {
            ReportDamage("edgeIndex", i, "names an edge outside the list");
            return false;
        }
    }
    for (int i = 1; i < faces.Num(); i++) {
        const vxAASFace& face = faces[i];
        // Both sides of the face's plane pair are used.
        if (!InList(face.planeNum | 1, numPlanes)) {
            ReportDamage("faces", i, "names a plane outside the list");
            return false;
        }
        // Area 0 is allowed on either side of a face.
        if (!InList(face.areas[0], areas.Num()) || !InList(face.areas[1], areas.Num())) {
            ReportDamage("faces", i, "names an area outside the list");
            return false;
        }
        if (!RangeInList(face.firstEdge, face.numEdges, edgeIndex.Num())) {
            ReportDamage("faces", i, "has edges outside the edge index");
            return false;
        }
    }
    for (int i = 0; i < faceIndex.Num(); i++) {
        if (!SignedInList(faceIndex[i], faces.Num())) {
            ReportDamage("faceIndex", i, "names a face outside the list");
            return false;
        }
    }
    for (int i = 0; i < clusters.Num(); i++) {
        const vxAASCluster& cluster = clusters[i];
        // A cluster's reachable areas are part of its areas, so their count may not be the larger
        // one.
        if (cluster.numAreas < 0 || cluster.numReachableAreas < 0 || cluster.numReachableAreas > cluster.numAreas) {
            ReportDamage("clusters", i, "has area counts out of order");
            return false;
        }
        if (!RangeInList(cluster.firstPortal, cluster.numPortals, portalIndex.Num())) {
            ReportDamage("clusters", i, "has portals outside the portal index");
            return false;
        }
    }
    for (int i = 0; i < portalIndex.Num(); i++) {
        if (!InList(portalIndex[i], portals.Num())) {
            ReportDamage("portalIndex", i, "names a portal outside the list");
            return false;
        }
    }
    for (int i = 0; i < portals.Num(); i++) {
        const vxAASPortal& portal = portals[i];
        if (!InList(portal.areaNum, areas.Num())) {
            ReportDamage("portals", i, "names an area outside the list");
            return false;
        }
        for (int j = 0; j < 2; j++) {
            if (!InList(portal.clusters[j], clusters.Num())) {
                ReportDamage("portals", i, "names a cluster outside the list");
                return false;
            }
            // Cluster 0 is accepted but has no area number to check. For a real cluster the number
            // must be below its area count: with numAreas 12, 11 is the highest.
            if (portal.clusters[j] > 0 && !InList(portal.clusterAreaNum[j], clusters[portal.clusters[j]].numAreas)) {
                ReportDamage("portals", i, "has a cluster area number outside its cluster");
                return false;
            }
        }
    }
    for (int i = 0; i < areas.Num(); i++) {
        const vxAASArea& area = areas[i];
        // Area 0 is checked too, unlike entry 0 of edges, faces and nodes, because FinishAreas
        // starts at area 0.
        if (!RangeInList(area.firstFace, area.numFaces, faceIndex.Num())) {
            ReportDamage("areas", i, "has faces outside the face index");
            return false;
        }
        // The sign picks the list: 3 is cluster 3 and needs a valid number inside it, -3 is portal
        // 3 and needs at least 4 portals, and 0 belongs to neither and passes. The short is
        // widened to int before its sign is turned, so even -32768 does not overflow.
        if (area.cluster > 0) {
            if (area.cluster >= clusters.Num()) {
                ReportDamage("areas", i, "names a cluster outside the list");
                return false;
            }
            if (!InList(area.clusterAreaNum, clusters[area.cluster].numAreas)) {
                ReportDamage("areas", i, "has a cluster area number outside its cluster");
                return false;
            }
        } else if (area.cluster < 0 && -area.cluster >= portals.Num()) {
            ReportDamage("areas", i, "names a portal outside the list");
            return false;
        }
        for (const vxAASReachability* reach = area.reach; reach; reach = reach->next) {
            // Edge number 0 is allowed for a reachability that names no edge. The destination is
            // not tested again, since LinkReadReachabilities has already done so.
            if (reach->edgeNum != 0 && !SignedInList(reach->edgeNum, edges.Num())) {
                ReportDamage("areas", i, "has a reachability across an edge outside the list");
                return false;
            }
        }
    }
    // Entry 0 is the dummy and the tree starts at node 1, so a usable list has at least two nodes.
    if (nodes.Num() < 2) {
        common->Warning("AAS file '%s' has no area tree", name.c_str());
        return false;
    }
    for (int i = 1; i < nodes.Num(); i++) {
        const vxAASNode& node = nodes[i];
        // Setting the low bit gives the higher plane of the pair, so one test covers both: a node
        // on plane 6 needs plane 7 as well, thus a list of at least 8.
        if (!InList(node.planeNum | 1, numPlanes)) {
            ReportDamage("nodes", i, "names a plane outside the list");
            return false;
        }
        for (int j = 0; j < 2; j++) {
            const int child = node.children[j];
            // A child of 0 passes both tests as solid space. A negative one is widened before its
            // sign is turned, as in SignedInList.
            if ((child > 0 && child >= nodes.Num()) ||
                (child < 0 && !InList(-static_cast<int64_t>(child), areas.Num()))) {
                ReportDamage("nodes", i, "has a child outside the lists");
                return false;
            }
        }
    }
    // Must follow the child checks above, because the walk uses child numbers as indexes into
    // nodes and its own marks without testing them.
    treeDepth = ValidateTree();
    // A root without child nodes gives depth 1, so a valid tree is above 0 and only the -1 of a
    // failed walk is refused.
    return treeDepth > 0;
}

// Walks the nodes from the root and returns the greatest depth, counting the root as 1, or -1 if a
// node is reached twice. If node 1 leads to node 2 and area 5, and node 2 to node 3, the depth is
// 3. Nodes the root does not lead to are not visited and do not count.
int vxAASFileLocal::ValidateTree() const {
    // Every node below the root must have one parent: then the walk from the root is a tree,
    // without cycles or shared branches, and each node is visited once. The walk keeps its own
    // list, so a long chain of nodes cannot exhaust the call stack.
    std::vector<char> hasParent(nodes.Num(), 0);
    std::vector<std::pair<int, int>> pending;  // node, depth
    pending.emplace_back(1, 1);
    int depth = 0;
    while (!pending.empty()) {
        // Copied, not referenced: the pop and the pushes below would leave a reference into the
        // vector dangling.
        const std::pair<int, int> at = pending.back();
        pending.pop_back();
        if (at.second > depth) {
            depth = at.second;
        }
        for (int j = 0; j < 2; j++) {
            const int child = nodes[at.first].children[j];
            // Areas and solid space end a branch and may be shared by many nodes, so they are
            // neither marked nor counted.
            if (child <= 0) {
                continue;
            }
            // The root is tested by number because it has no parent and so no mark. A node that
            // names the same child on both sides is refused at the second one.
            if (child == 1 || hasParent[child]) {
                ReportDamage("nodes", at.first, "leads back into the tree: the nodes are not a tree");
                return -1;
            }
            // Marked when it is queued, not when it is visited, so a second link is caught while
            // the child still waits. It also keeps the queue no longer than the node list.
            hasParent[child] = 1;
            pending.emplace_back(child, at.second + 1);
        }
    }
    return depth;
}
