// GUIs drawn on world surfaces: the surface's texture axes place the 640 x 480 virtual screen,
// and the GUI's draw list goes into the current view through that placement.
#include "renderer/world/GuiSurface.h"

#include <cmath>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/GuiSurfaceList.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "ui/UserInterface.h"

// GUIs showing GUI surfaces nest no deeper than this.
static const int MAX_GUI_RECURSION = 4;
// Per-frame statistics slot of the GUI surfaces drawn.
static const int PC_GUI_SURFACES = 24;

// Solves for the axes from the first triangle alone, while the centre comes from the texture
// coordinates of all vertices. The results are therefore right for the whole surface only if it is
// flat and evenly mapped.
void R_SurfaceToTextureAxis(const triSurf_t* tri, vxVec3& origin, vxVec3 axis[3]) {
    origin.Zero();
    axis[0].Zero();
    axis[1].Zero();
    axis[2].Zero();
    if (tri->numIndexes < 3 || !tri->verts) {
        return;
    }
    float bounds[2][2] = {{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (int i = 0; i < tri->numVerts; i++) {
        for (int k = 0; k < 2; k++) {
            const float v = k == 0 ? tri->verts[i].texCoord.x : tri->verts[i].texCoord.y;
            bounds[0][k] = v < bounds[0][k] ? v : bounds[0][k];
            bounds[1][k] = v > bounds[1][k] ? v : bounds[1][k];
        }
    }
    float centre[2] = {0.0f, 0.0f};
    if (tri->numVerts > 0) {
        for (int k = 0; k < 2; k++) {
            // Picks the whole texture tile that holds the middle: coordinates from 2 to 3 have
            // their centre at 2.5, so the origin is placed where the coordinate is 2.
            centre[k] = std::floor((bounds[0][k] + bounds[1][k]) * 0.5f);
        }
    }

    const vxDrawVert& a = tri->verts[tri->indexes[0]];
    const vxDrawVert& b = tri->verts[tri->indexes[1]];
    const vxDrawVert& c = tri->verts[tri->indexes[2]];
    const vxVec3 d0 = b.position - a.position;
    const vxVec3 d1 = c.position - a.position;
    const float ds0 = b.texCoord.x - a.texCoord.x, dt0 = b.texCoord.y - a.texCoord.y;
    const float ds1 = c.texCoord.x - a.texCoord.x, dt1 = c.texCoord.y - a.texCoord.y;
    // Each edge is axis[0] times its s change plus axis[1] times its t change; this is the
    // determinant of those two equations. The axes are left unnormalized, as their length is the
    // world size of one texture unit.
    const float area = ds0 * dt1 - dt0 * ds1;
    if (area == 0.0f) {
        return;
    }
    const float inv = 1.0f / area;
    axis[0] = (d0 * dt1 - d1 * dt0) * inv;
    axis[1] = (d1 * ds0 - d0 * ds1) * inv;
    axis[2] = (a.position - b.position).Cross(c.position - b.position);
    if (axis[2].LengthSqr() > 0.0f) {
        axis[2].Normalize();
        axis[2].SnapToAxis();
    }
    // Walks from the first vertex to the tile's corner: with a.texCoord.x at 1 and the centre at
    // 0, it goes back by one axis[0].
    origin = a.position + axis[0] * (centre[0] - a.texCoord.x) + axis[1] * (centre[1] - a.texCoord.y);
}

void R_RenderGuiSurf(vxUserInterface* gui, drawSurf_t* drawSurf) {
    if (r_skipGuiShaders.GetInteger() == 1 || tr.guiRecursionLevel == MAX_GUI_RECURSION || !gui || !tr.viewDef) {
        return;
    }
    tr.pc[PC_GUI_SURFACES]++;

    vxVec3 origin, axis[3];
    R_SurfaceToTextureAxis(drawSurf->geometry, origin, axis);
    float guiModelMatrix[16];
    // Rows are the images of x, y, z and the origin, so virtual point (320, 240) lands at the
    // origin plus half of each of the first two axes.
    const vxVec3 rows[4] = {axis[0] * (1.0f / 640.0f), axis[1] * (1.0f / 480.0f), axis[2], origin};
    for (int r = 0; r < 4; r++) {
        guiModelMatrix[r * 4 + 0] = rows[r].x;
        guiModelMatrix[r * 4 + 1] = rows[r].y;
        guiModelMatrix[r * 4 + 2] = rows[r].z;
        guiModelMatrix[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
    float modelMatrix[16];
    R_MatrixMultiply(guiModelMatrix, drawSurf->viewEntity->modelMatrix, modelMatrix);

    tr.guiRecursionLevel++;
    // The list is shared through tr, so it is emptied before the GUI draws into it. It can be
    // emptied again straight after emitting, because EmitToCurrentView copies vertices and indexes
    // into frame memory.
    tr.guiModel->Clear();
    gui->Redraw(tr.viewDef->renderView.time);
    tr.guiModel->EmitToCurrentView(modelMatrix, drawSurf->viewEntity->weaponDepth);
    tr.guiModel->Clear();
    tr.guiRecursionLevel--;
}

void R_ReloadGuis_f(const vxCmdArgs& args) {
    // Case does not matter in the argument.
    if (vxStr::CompareNoCase(args.Argv(1), "all") == 0) {
        common->Printf("Reloading all gui files...\n");
        userInterfaceManager->Reload(true);
    } else {
        common->Printf("Checking for changed gui files...\n");
        userInterfaceManager->Reload(false);
    }
}

void R_ListGuis_f(const vxCmdArgs&) { userInterfaceManager->ListGuis(); }
