// The Collada surface builder: one unit per node with a mesh instance, the node's own transform
// applied to a copy of the mesh before welding.
#include <cstring>

#include "core/math/Math.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelBuildLocal.h"
#include "renderer/models/ModelCollada.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const buildNames_t daeNames = {"ConvertDAEToModelSurfaces", "DAE"};

// "wood_planks-material" names the material "wood/planks".
vxStr InstanceMaterialName(const ColladaGeometryInstance& instance) {
    // An instance with no materials returns here, ahead of the replacement loop, so the underscore
    // in "_default" stays an underscore.
    if (instance.materials.Num() == 0) {
        return vxStr("_default");
    }
    vxStr name = instance.materials[0];
    for (int i = 0; i < name.Length(); i++) {
        if (name[i] == '_') {
            name[i] = '/';
        }
    }
    // The suffix itself has no underscore, so running the loop first cannot stop it from matching.
    name.StripTrailingOnce("-material");
    return name;
}

// One row of a row-major 4x4 matrix times the column vector (x, y, z, w): row 1 reads m[4] to
// m[7]. The translation sits in m[3], m[7] and m[11], so it counts in full for w = 1 and drops out
// for w = 0.
float Row(const float* m, int row, float x, float y, float z, float w) {
    return m[row * 4 + 0] * x + m[row * 4 + 1] * y + m[row * 4 + 2] * z + m[row * 4 + 3] * w;
}

// Transforms a point with w = 1 and divides by the resulting w, so (2, 4, 6) with w = 2 becomes
// (1, 2, 3). A resulting w of zero has no finite quotient and gives the origin instead. An affine
// matrix yields w = 1 and skips the division.
vxVec3 TransformPosition(const float* m, const vxVec3& p) {
    const float w = Row(m, 3, p.x, p.y, p.z, 1.0f);
    if (w == 0.0f) {
        return vxVec3(0.0f, 0.0f, 0.0f);
    }
    vxVec3 out(Row(m, 0, p.x, p.y, p.z, 1.0f), Row(m, 1, p.x, p.y, p.z, 1.0f), Row(m, 2, p.x, p.y, p.z, 1.0f));
    if (w != 1.0f) {
        out *= 1.0f / w;
    }
    return out;
}

// Normalised as a four-component vector; a zero vector stays zero.
vxVec3 TransformNormal(const float* m, const vxVec3& n) {
    float v[4];
    for (int r = 0; r < 4; r++) {
        // The input's w is 0, so the node's translation does not shift the direction.
        v[r] = Row(m, r, n.x, n.y, n.z, 0.0f);
    }
    const float lengthSqr = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
    // Returning early keeps a zero vector out of the inverse square root below.
    if (lengthSqr <= 0.0f) {
        return vxVec3(0.0f, 0.0f, 0.0f);
    }
    const float scale = vxMath::InvSqrt(lengthSqr);
    return vxVec3(v[0] * scale, v[1] * scale, v[2] * scale);
}

// A node supplies at most its first geometry instance; a null node and one without geometry both
// give null. The two passes over the nodes use this same test, so a node skipped while surfaces
// are assigned is also skipped while geometry is built.
const ColladaGeometryInstance* FirstInstance(const ColladaNode* node) {
    return node && node->geometryInstances.Num() > 0 ? &node->geometryInstances[0] : nullptr;
}

}  // namespace

bool ConvertDAEToModelSurfaces(vxRenderModelStatic* model, const ColladaParser* dae) {
    if (!dae || dae->nodeLibrary.Num() == 0) {
        return false;
    }
    model->timestamp = dae->fileTime;
    // The library's table order, walked once rather than entry by entry.
    vxList<ColladaNode*> nodes;
    // Both passes index this one list, which keeps surfaceOf[i] and materialOf[i] paired with
    // nodes[i].
    dae->nodeLibrary.GetValues(nodes);
    const int numNodes = nodes.Num();
    const bool noMaterials = dae->materialLibrary.Num() == 0;
    vxList<int> surfaceOf;
    vxList<const vxMaterial*> materialOf;
    surfaceOf.SetNum(numNodes);
    materialOf.SetNum(numNodes);
    // With an empty material library, the nodes that have an instance share this single surface.
    // It is added before the loop, so its index is ready when the first node needs it.
    const int defaultSurface = noMaterials ? R_AddEmptyModelSurface(model, tr.defaultMaterial) : -1;
    for (int i = 0; i < numNodes; i++) {
        const ColladaGeometryInstance* instance = FirstInstance(nodes[i]);
        // Nodes without an instance keep -1, and their materialOf entry is left unset. Neither may
        // be read for such a node; the second pass skips it before it gets there.
        surfaceOf[i] = -1;
        if (!instance) {
            continue;
        }
        materialOf[i] = declManager->FindMaterial(InstanceMaterialName(*instance).c_str(), true);
        if (noMaterials) {
            surfaceOf[i] = defaultSurface;
        } else if (!R_MergeSurfaces()) {
            surfaceOf[i] = R_AddEmptyModelSurface(model, materialOf[i]);
        } else {
            // When merging is on, nodes whose materials resolve to the same surface receive the
            // same index, and their triangles are joined there by R_AttachUnitSurface.
            surfaceOf[i] = R_ModelSurfaceForMaterial(model, materialOf[i]);
        }
    }

    vxWeldState weld;
    // Each instance transforms its own copy, so a mesh that two nodes use is moved once per node.
    vxList<vxVec3> positions;
    vxList<vxVec3> normals;
    vxList<buildCorner_t> corners;
    for (int i = 0; i < numNodes; i++) {
        const ColladaNode* node = nodes[i];
        const ColladaGeometryInstance* instance = FirstInstance(node);
        if (!instance) {
            continue;
        }
        ColladaMesh* const* found = dae->meshLibrary.Get(instance->geometry.c_str());
        if (!found || !*found) {
            // A node naming a mesh the library lacks (a controller, say) contributes nothing.
            continue;
        }
        const ColladaMesh* mesh = *found;
        const vxMat4 matrix = dae->ComputeNodeTransform(node->transforms);
        float m[16];
        memcpy(m, matrix.ToFloatPtr(), sizeof(m));
        if (i == 0) {
            m[3] = m[7] = m[11] = 0.0f;
        }
        const int numPositions = mesh->positions.Num();
        positions.SetNum(numPositions);
        for (int j = 0; j < numPositions; j++) {
            positions[j] = TransformPosition(m, mesh->positions[j]);
        }
        const int numNormals = mesh->normals.Num();
        normals.SetNum(numNormals);
        for (int j = 0; j < numNormals; j++) {
            normals[j] = TransformNormal(m, mesh->normals[j]);
        }
        const bool normalsFromFile = R_NormalsFromFile(materialOf[i], numNormals > 0);
        const int numTexCoords = mesh->texCoords.Num();
        const bool hasColors = mesh->colors.Num() > 0;

        // Rounds down to whole triangles: 7 indices give 7 / 3 * 3 = 6 corners, and the leftover
        // index is dropped.
        const int numCorners = mesh->facePositionIndices.Num() / 3 * 3;
        corners.SetNum(numCorners);
        const char* bad = nullptr;
        for (int tri = 0; tri < numCorners / 3 && !bad; tri++) {
            for (int k = 0; k < 3; k++) {
                // Corners are read back to front, which reverses the winding: triangle 0 takes
                // entries 2, 1, 0 and triangle 1 takes 5, 4, 3. The entry number c addresses the
                // position, texture coordinate, colour and normal lists alike.
                const int c = tri * 3 + 2 - k;
                if (c >= numPositions) {
                    bad = "vertex";
                    break;
                }
                if (numTexCoords > 0 && c >= numTexCoords) {
                    bad = "tex coord";
                    break;
                }
                buildCorner_t& corner = corners[tri * 3 + k];
                corner.position = c;
                corner.texCoord = numTexCoords > 0 ? c : 0;
                // A short colour or normal list is tolerated, with white or a zero normal filled
                // in, whereas a short position list, or a short but non-empty texture coordinate
                // list, fails the whole model.
                corner.color = hasColors && c < mesh->colors.Num() ? mesh->colors[c] : BUILD_WHITE;
                corner.normal = normalsFromFile && c < numNormals ? normals[c] : vxVec3(0.0f, 0.0f, 0.0f);
            }
        }
        if (bad) {
            return R_BuildIndexFailure(model, daeNames, bad);
        }
        buildUnit_t unit;
        // An empty list has no element 0 to point at, so null stands in together with a count of
        // zero.
        unit.positions = numPositions > 0 ? &positions[0] : nullptr;
        unit.numPositions = numPositions;
        // The remaps are obtained through weld, which therefore has to outlive the
        // R_BuildUnitSurface call below that reads them.
        unit.positionRemap = weld.WeldPositions(unit.positions, numPositions, model->partialLoad);
        unit.texCoords = numTexCoords > 0 ? &mesh->texCoords[0] : nullptr;
        unit.texCoordRemap = weld.WeldTexCoords(unit.texCoords, numTexCoords, model->partialLoad);
        unit.corners = numCorners > 0 ? &corners[0] : nullptr;
        unit.numCorners = numCorners;
        unit.normalsFromFile = normalsFromFile;
        unit.normalEpsilon = R_NormalEpsilon();
        unit.texTransform = nullptr;
        R_AttachUnitSurface(model, surfaceOf[i], R_BuildUnitSurface(unit, daeNames, model->Name()));
    }
    return true;
}
