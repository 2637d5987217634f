// The AAS compiler's pipeline: the stages of one navigation type of one map in their order, and
// the recomputation of an existing file's reachabilities.
#include "tools/aascompiler/AASBuild.h"

#include "core/geometry/MapFile.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "game/ai/AASFileLocal.h"
#include "game/ai/AASSettings.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"
#include "tools/aascompiler/BrushMap.h"
#include "tools/aascompiler/Clustering.h"
#include "tools/aascompiler/Reachability.h"

// Turns a map into brushes, grows them by the type's boxes, cuts the space into a BSP, refines its
// leaves and stores the tree as a navigation file with reachabilities and clusters. The stages
// pass their work through members: typeSettings steers them, compileMap, compileBrushes and
// compileBSP hold the work in progress, and file holds the result. ReleaseCompile frees the work
// in progress; Reset also drops the result, the ledges and the counters. RecomputeReachability
// shares just the last stages and reads file from disk. The pointers start null because the
// destructor runs Reset, which deletes them.
vxAASBuild::vxAASBuild()
    : typeSettings(nullptr),
      file(nullptr),
      renderNodes(nullptr),
      numRenderNodes(0),
      numGravitationalSubdivisions(0),
      numMergedLeafNodes(0),
      numLedgeSubdivisions(0),
      ledgeList(16),
      ledgeMap(nullptr),
      leafGapTargetsKnown(false),
      compileMap(nullptr),
      compileBSP(nullptr),
      vertexHash(nullptr),
      edgeHash(nullptr),
      hashMins(0.0f, 0.0f, 0.0f),
      storePlanes(nullptr) {}

vxAASBuild::~vxAASBuild() { Reset(); }

// Leaves file alone, so the result outlives the compile. The pointers are nulled because Reset
// calls this again after a finished or failed run.
void vxAASBuild::ReleaseCompile() {
    delete compileBSP;
    compileBSP = nullptr;
    ReleaseStore();
    compileBrushes.DeleteAll();
    delete compileMap;
    compileMap = nullptr;
}

void vxAASBuild::Reset() {
    // A compile that an error ended left its map and brushes behind.
    ReleaseCompile();
    typeSettings = nullptr;
    delete file;
    file = nullptr;
    FreeProcNodes();
    numGravitationalSubdivisions = 0;
    numMergedLeafNodes = 0;
    numLedgeSubdivisions = 0;
    ledgeList.Clear();
    ledgeGrid.Clear();
    delete ledgeMap;
    ledgeMap = nullptr;
}

// Used before the boxes are applied, so contents hold no box bits yet. Brushes made from patches
// stay separate even when their contents match.
bool vxAASBuild::MayMergeBrushes(const vxBrush* b1, const vxBrush* b2) {
    return b1->contents == b2->contents && !(b1->flags & BRUSH_FROM_PATCH) && !(b2->flags & BRUSH_FROM_PATCH);
}

// Used by the BSP build after the expansion, so the box bits count too: two solid brushes grown by
// different boxes are not equal here.
bool vxAASBuild::BrushesHaveEqualContents(const vxBrush* b1, const vxBrush* b2) { return b1->contents == b2->contents; }

void vxAASBuild::ExpandForBoundingBoxes(vxBrushChain& chain) const {
    int numBoxes = typeSettings->numBoundingBoxes;
    // At least one box is applied even for a setting of 0, and the upper limit keeps the index
    // inside copies.
    numBoxes = numBoxes < 1 ? 1 : (numBoxes > MAX_AAS_BOUNDING_BOXES ? MAX_AAS_BOUNDING_BOXES : numBoxes);
    // Every copy is made before any brush grows, and joins the chain at once so that an error
    // while expanding leaves nothing unowned.
    const int perBox = chain.count;
    vxBrushChain* copies[MAX_AAS_BOUNDING_BOXES] = {};
    for (int i = 1; i < numBoxes; i++) {
        copies[i] = chain.Clone();
    }
    for (int i = 1; i < numBoxes; i++) {
        chain.AppendChain(*copies[i]);
        delete copies[i];
    }
    // b is not reset between boxes, so each pass goes on where the last one stopped. With 10
    // brushes and 3 boxes the chain holds 30: the first 10 grow by box 0 and get bit 24, the next
    // 10 bit 25, the last 10 bit 26.
    vxBrush* b = chain.head;
    for (int i = 0; i < numBoxes; i++) {
        for (int k = 0; k < perBox && b; k++, b = b->next) {
            b->ExpandForAxialBox(typeSettings->boundingBoxes[i]);
            b->contents |= 1 << (24 + i);
        }
    }
}

bool vxAASBuild::CompileType(const vxStr& fileName, const vxAASSettings* settings) {
    const unsigned int startTime = Sys_Milliseconds();
    Reset();
    typeSettings = settings;

    vxStr name = fileName;
    name.SetFileExtension("map");
    compileMap = new vxMapFile;
    if (!compileMap->Parse(name.c_str(), false, false)) {
        // Released before Error, because control does not come back here to do it afterwards.
        ReleaseCompile();
        common->Error("Couldn't load map file: '%s'", name.c_str());
    }

    vxList<vxStr> entityClassNames;
    if (!CollectTypeEntityClasses(compileMap, entityClassNames)) {
        common->Printf("no entities in map that use %s\n", typeSettings->fileExtension.c_str());
        ReleaseCompile();
        return true;
    }

    LoadMapBrushes(compileMap, compileBrushes);
    if (compileBrushes.count == 0) {
        ReleaseCompile();
        common->Error("%s is empty", name.c_str());
    }
    // Merging comes before the expansion, which copies and grows every brush left in the chain.
    compileBrushes.MergeBrushes(MayMergeBrushes);

    // The compiled BSP is optional: without it no side is marked and the compile goes on. Marking
    // has to precede the expansion, which moves the sides away from the surfaces the render BSP
    // was built from.
    if (LoadProcBSP(fileName.c_str(), compileMap->GetFileTime())) {
        MarkSidesInRenderSolid(compileBrushes);
        FreeProcNodes();
    }

    ExpandForBoundingBoxes(compileBrushes);

    compileBSP = new vxBrushBSP;
    if (typeSettings->writeBrushMap) {
        vxStr suffix = "_";
        suffix += typeSettings->fileExtension.c_str();
        compileBSP->OpenBrushMap(fileName, suffix, AREACONTENTS_IMPASSABLE);
    }
    compileBSP->BuildFromBrushes(compileBrushes, AREACONTENTS_IMPASSABLE, BrushesHaveEqualContents);
    compileBSP->Portalize();
    // A leak ends this type with a false result and a leak file instead of an Error, so the
    // release has to happen here by hand.
    if (!compileBSP->RemoveOutside(compileMap, AREACONTENTS_IMPASSABLE, entityClassNames)) {
        compileBSP->WriteLeakFile(name);
        common->Printf("%s has no outside\n", name.c_str());
        common->ToolCommandFailed();
        ReleaseCompile();
        return false;
    }

    GravitationalSubdivision(*compileBSP);
    compileBSP->MergePortals(AREACONTENTS_IMPASSABLE);
    compileBSP->MeltPortals(AREACONTENTS_IMPASSABLE);
    if (typeSettings->writeBrushMap) {
        vxStr suffix = "_";
        suffix += typeSettings->fileExtension.c_str();
        suffix += "_ledge";
        OpenLedgeMap(fileName, suffix);
    }
    LedgeSubdivision(*compileBSP);
    // The ledge map is complete once its writer is gone.
    delete ledgeMap;
    ledgeMap = nullptr;
    // Leaf merging follows both subdivisions and changes which leaves touch, so the portals are
    // merged and melted a second time before the tree is stored.
    MergeLeafNodes(*compileBSP);
    compileBSP->MergePortals(AREACONTENTS_IMPASSABLE);
    compileBSP->MeltPortals(AREACONTENTS_IMPASSABLE);

    StoreAAS(*compileBSP, name.c_str());
    file->Settings() = *typeSettings;

    // Reachabilities come first: the cluster builder receives nothing but the file, which must
    // already contain them.
    vxAASReachabilityBuilder().MakeReachabilities(compileMap, file);
    vxAASClusterBuilder().MakeClusters(file);

    if (!typeSettings->noOptimize) {
        file->Optimize();
    }
    name.SetFileExtension(typeSettings->fileExtension.c_str());
    // The result is kept so that both outcomes pass through ReleaseCompile; the CRC has to be read
    // while compileMap still exists.
    const bool written = file->Write(name, compileMap->GetGeometryCRC());

    ReleaseCompile();
    if (!written) {
        common->ToolCommandFailed();
        return false;
    }
    const unsigned int endTime = Sys_Milliseconds();
    common->Printf("%6d seconds to create AAS\n", static_cast<int>((endTime - startTime) / 1000));
    return true;
}

// Keeps the stored areas and replaces just the links and clusters, so an AAS file from an earlier
// compile must exist. Unlike CompileType it builds no brushes or BSP and does not call Optimize.
bool vxAASBuild::RecomputeReachability(const vxStr& fileName, const vxAASSettings* settings) {
    const unsigned int startTime = Sys_Milliseconds();
    typeSettings = settings;

    vxStr name = fileName;
    name.SetFileExtension("map");
    ReleaseCompile();
    compileMap = new vxMapFile;
    if (!compileMap->Parse(name.c_str(), false, false)) {
        ReleaseCompile();
        common->Error("Couldn't load map file: '%s'", name.c_str());
    }

    delete file;
    file = new vxAASFileLocal;
    name.SetFileExtension(typeSettings->fileExtension.c_str());
    if (!file->Load(name, 0)) {
        ReleaseCompile();
        common->Error("Couldn't load AAS file: '%s'", name.c_str());
    }
    // The settings of this run replace those loaded with the file before the reachabilities are
    // computed, and they are written back with it.
    file->Settings() = *typeSettings;

    vxAASReachabilityBuilder().MakeReachabilities(compileMap, file);
    vxAASClusterBuilder().MakeClusters(file);

    const bool written = file->Write(name, compileMap->GetGeometryCRC());
    ReleaseCompile();
    if (!written) {
        common->ToolCommandFailed();
        return false;
    }
    const unsigned int endTime = Sys_Milliseconds();
    common->Printf("%6d seconds to calculate reachability\n", static_cast<int>((endTime - startTime) / 1000));
    return true;
}
