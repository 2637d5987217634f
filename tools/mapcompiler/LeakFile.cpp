// The leak line file, the GL view file and the drawing hooks.
#include "tools/mapcompiler/LeakFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tools/mapcompiler/DmapState.h"

// Writes two text files from a finished tree and its portals. LeakFile needs the flood to have set
// floodDistance: it starts at the outside node and goes through portals to ever smaller distances,
// writing a point for each. WriteGLViewFile visits the leaves and writes each portal between an
// open and a solid leaf through WriteGLWinding, which advances the shade kept here. Both send
// their lines through WriteText.
int glViewShade = 128;

namespace {

int glFaceCount;

void WriteText(vxFile* file, const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
void WriteText(vxFile* file, const char* fmt, ...) {
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    const int length = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (length > 0) {
        // vsnprintf returns the full length even when it had to cut the text, so the write is held
        // to the 255 characters that fit. Empty or failed output writes nothing.
        file->Write(buffer, length < static_cast<int>(sizeof(buffer)) ? length : static_cast<int>(sizeof(buffer)) - 1);
    }
}

void WriteGLView_r(const vxDmapNode* node, vxFile* file) {
    if (node->planeNum != -1) {
        WriteGLView_r(node->children[0], file);
        WriteGLView_r(node->children[1], file);
        return;
    }
    for (const vxDmapPortal* p = node->portals; p; p = p->next[p->nodes[1] == node]) {
        // Both leaves list the portal, so it is taken only from its first node and written once.
        // Portals without a split node, or with the same opacity on both sides, are no face.
        if (p->nodes[0] != node || !PortalCold(p).splitNode || p->nodes[0]->opaque == p->nodes[1]->opaque) {
            continue;
        }
        if (!node->opaque) {
            WriteGLWinding(PortalCold(p).winding, file);
        } else {
            // The winding is turned round when the first node is the solid one, so that all faces
            // are written with the same turn as seen from their open side.
            vxWinding* reversed = PortalCold(p).winding->Reverse();
            WriteGLWinding(reversed, file);
            delete reversed;
        }
        glFaceCount++;
    }
}

}  // namespace

void LeakFile(vxDmapTree* tree) {
    const vxDmapNode* node = &tree->outsideNode;
    // Zero means the flood never got here, so there is no leak and no file.
    if (node->floodDistance == 0) {
        return;
    }
    common->Printf("--- LeakFile ---\n");
    vxStr name;
    vxStr::Format(name, "%s.lin", dmapGlobals.mapBaseName);
    // Through the file system, so its refusal of unsafe names and links applies.
    vxFile* file = fileSystem->OpenFileWrite(name.c_str(), "fs_devpath");
    if (!file) {
        common->Error("Couldn't open %s\n", name.c_str());
    }
    int count = 0;
    // Each step takes the neighbour with the smallest nonzero distance below the current one, so
    // the walk cannot circle. At distance 4 with neighbours at 0, 3 and 5 it goes to 3. It ends at
    // distance 1.
    while (node->floodDistance > 1) {
        const vxDmapPortal* next = nullptr;
        const vxDmapNode* nextNode = nullptr;
        int best = node->floodDistance;
        for (const vxDmapPortal* p = node->portals; p; p = p->next[p->nodes[1] == node]) {
            const vxDmapNode* other = p->nodes[p->nodes[0] == node];
            if (other->floodDistance != 0 && other->floodDistance < best) {
                best = other->floodDistance;
                next = p;
                nextNode = other;
            }
        }
        if (!next) {
            break;  // a broken distance trail; the line ends at the entity below
        }
        const vxVec3 mid = PortalCold(next).winding->GetCenter();
        WriteText(file, "%f %f %f\n", mid.x, mid.y, mid.z);
        count++;
        node = nextNode;
    }
    vxVec3 origin(0.0f, 0.0f, 0.0f);
    if (node->floodEntity) {
        node->floodEntity->mapEntity->epairs.GetVector("origin", "", origin);
    }
    WriteText(file, "%f %f %f\n", origin.x, origin.y, origin.z);
    count++;
    common->Printf("%5i point linefile\n", count);
    fileSystem->CloseFile(file);
}

void WriteGLViewFile(vxDmapTree* tree, const char* osPath) {
    glFaceCount = 0;
    common->Printf("Writing %s\n", osPath);
    vxFile* file = fileSystem->OpenExplicitFileWrite(osPath);
    if (!file) {
        common->Error("Couldn't open %s", osPath);
    }
    WriteGLView_r(tree->headNode, file);
    fileSystem->CloseFile(file);
    common->Printf("%5i c_glfaces\n", glFaceCount);
}

void WriteGLWinding(const vxWinding* w, vxFile* file) {
    WriteText(file, "%i\n", w->GetNumPoints());
    // The step comes before the use: from 128 the first polygon gets 156 / 255, about 0.61. The
    // value wraps at 256, so 240 is followed by 12.
    glViewShade += 28;
    const float level = static_cast<float>(glViewShade % 256) / 255.0f;
    for (int i = 0; i < w->GetNumPoints(); i++) {
        WriteText(file, "%6.3f %6.3f %6.3f %6.3f %6.3f %6.3f\n", (*w)[i].x, (*w)[i].y, (*w)[i].z, level, level, level);
    }
    WriteText(file, "\n");
}

int PortalOpenSide(const vxDmapPortal* p) {
    if (!PortalCold(p).splitNode || p->nodes[0]->opaque == p->nodes[1]->opaque) {
        return 0;
    }
    return p->nodes[0]->opaque ? 2 : 1;
}

// The hooks that take a winding or brush list hand it back unchanged, so a call can stand in place
// of its argument.
void DebugClearWindow(const void*) {}
const vxWinding* DebugDrawWinding(const vxWinding* w) { return w; }
const void* DebugDrawAuxWinding(const void* w) { return w; }
const vxDmapBrush* DebugBeginScene(const vxDmapBrush* brushes) { return brushes; }
const vxWinding* DebugDrawBrushWinding(const vxWinding* w) { return w; }
const vxDmapBrush* DebugEndScene(const vxDmapBrush* brushes) { return brushes; }
