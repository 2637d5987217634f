// The compiled map's BSP nodes, read from its ".proc" file while the map's collision models are
// built, so that faces lying in solid space can be dropped.
#include "collision/CollisionModelLocal.h"
#include "core/lib/Heap.h"
#include "core/lib/List.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"

namespace {

constexpr const char* PROC_FILE_ID = "mapProcFile003";
constexpr int PROC_LEXER_FLAGS = LEXER_NO_STRING_CONCAT | LEXER_NO_DOLLAR_PRECOMPILE | LEXER_NO_FATAL_ERRORS;

}  // namespace

void vxCollisionModelManagerLocal::FreeProcNodes() {
    Mem_Free(procNodes);
    procNodes = nullptr;
    numProcNodes = 0;
}

void vxCollisionModelManagerLocal::LoadProcBSP(const char* name) {
    vxStr fileName = name;
    fileName.SetFileExtension("proc");
    vxLexer src(PROC_LEXER_FLAGS);
    if (!src.LoadFile(fileName.c_str()) || !src.IsLoaded()) {
        common->Warning("vxCollisionModelManagerLocal::LoadProcBSP: couldn't load %s", fileName.c_str());
        return;
    }
    vxToken token;
    if (!src.ReadToken(&token) || vxStr::CompareNoCase(token.c_str(), PROC_FILE_ID) != 0) {
        common->Warning("vxCollisionModelManagerLocal::LoadProcBSP: bad id '%s' instead of '%s'", token.c_str(),
                        PROC_FILE_ID);
        return;
    }
    while (!src.HadError() && src.ReadToken(&token)) {
        if (token == "model" || token == "shadowModel" || token == "interAreaPortals") {
            if (!src.SkipBracedSection()) {
                break;
            }
        } else if (token == "nodes") {
            ParseProcNodes(&src);
            break;
        } else {
            src.Error("vxCollisionModelManagerLocal::LoadProcBSP: bad token \"%s\"", token.c_str());
            break;
        }
    }
    if (src.HadError()) {
        // A half-read partition could drop faces that are not in solid space: build without one.
        FreeProcNodes();
    }
}

void vxCollisionModelManagerLocal::ParseProcNodes(vxLexer* src) {
    FreeProcNodes();
    if (!src->ExpectTokenString("{")) {
        return;
    }
    const int count = src->ParseInt();
    if (src->HadError()) {
        return;
    }
    if (count < 0) {
        src->Error("ParseProcNodes: bad numProcNodes");
        return;
    }
    if (count == 0) {
        src->ExpectTokenString("}");
        return;
    }
    // Read before allocating, so a huge count in a short file cannot claim memory it never fills.
    vxList<vxCollisionProcNode> nodes;
    nodes.SetGranularity(1024);
    for (int i = 0; i < count; i++) {
        vxCollisionProcNode node;
        if (!src->Parse1DMatrix(4, &node.plane.a)) {
            return;
        }
        node.children[0] = src->ParseInt();
        node.children[1] = src->ParseInt();
        if (src->HadError()) {
            return;
        }
        for (int c = 0; c < 2; c++) {
            if (node.children[c] >= count) {
                src->Error("ParseProcNodes: node %d child %d out of range", i, node.children[c]);
                return;
            }
        }
        nodes.Append(node);
    }
    if (!src->ExpectTokenString("}")) {
        return;
    }
    procNodes =
        static_cast<vxCollisionProcNode*>(Mem_ClearedAlloc(count * static_cast<int>(sizeof(vxCollisionProcNode))));
    for (int i = 0; i < count; i++) {
        procNodes[i] = nodes[i];
    }
    numProcNodes = count;
}
