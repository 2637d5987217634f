// A do-nothing vxRenderWorld for tests: one area everywhere, no portals, no definitions, no
// hits, debug drawing dropped, so a test's fake overrides only the few operations it exercises.
// vxEntityDefRecordingWorld below keeps a line for each entity definition call.
#ifndef VX_TESTS_SUPPORT_RENDERWORLDDOUBLE_H
#define VX_TESTS_SUPPORT_RENDERWORLDDOUBLE_H

#include <functional>
#include <string>
#include <vector>

#include "renderer/RenderWorld.h"

// Gives each render world operation a harmless answer, so code under test can run against a world
// that holds nothing. The answers agree with one another: there is a single area numbered 0, each
// point and box lies in it, it has no portals, and traces run their full length. The recording
// world further down builds on this, replacing the entity definition calls and the area query with
// versions that log what was asked. It falls back to the single area until a test supplies its own
// lookup.
class vxRenderWorldDouble : public vxRenderWorld {
public:
    bool InitFromMap(const char*) override { return true; }
    int AddEntityDef(const renderEntity_t*) override { return 0; }
    void UpdateEntityDef(int, const renderEntity_t*) override {}
    void FreeEntityDef(int) override {}
    const renderEntity_t* GetRenderEntity(int) const override { return nullptr; }
    int AddLightDef(const renderLight_t*) override { return 0; }
    void UpdateLightDef(int, const renderLight_t*) override {}
    void FreeLightDef(int) override {}
    const renderLight_t* GetRenderLight(int) const override { return nullptr; }
    void GenerateAllInteractions() override {}
    bool CheckAreaForPortalSky(int) override { return false; }
    void ProjectDecalOntoWorld(const vxWinding&, const vxVec3&, bool, float, const vxMaterial*, int) override {}
    void ProjectDecal(int, const vxWinding&, const vxVec3&, bool, float, const vxMaterial*, int) override {}
    void ProjectOverlay(int, const vxPlane[2], const vxMaterial*) override {}
    void RemoveDecals(int) override {}
    void SetRenderView(const renderView_t*) override {}
    void RenderScene(const renderView_t*) override {}
    int NumPortals() const override { return 0; }
    int PortalForBounds(const vxBounds&) override { return 0; }
    void SetPortalState(int, int) override {}
    int GetPortalState(int) override { return 0; }
    // Only -1, a place in no area, counts as unconnected: 0 and 0 give true, 0 and -1 give false.
    bool AreasAreConnected(int a, int b, portalConnection_t) override { return a != -1 && b != -1; }
    int NumAreas() const override { return 1; }
    int PointInArea(const vxVec3&) const override { return 0; }
    // With no room in the caller's array nothing is written and the count is 0; otherwise area 0
    // is stored and the count is 1.
    int BoundsInAreas(const vxBounds&, int* areas, int maxAreas) const override {
        if (maxAreas < 1)
            return 0;
        areas[0] = 0;
        return 1;
    }
    int NumPortalsInArea(int) override { return 0; }
    // Both sides of the portal name the area asked about, so following it leads back to the same
    // place. The remaining fields are zero.
    portalInfo_t GetPortal(int areaNum, int) override {
        portalInfo_t p = {};
        p.areas[0] = p.areas[1] = areaNum;
        return p;
    }
    guiPoint_t GuiTrace(int, const vxVec3&, const vxVec3&) const override { return {-1.0f, -1.0f, 0}; }
    bool ModelTrace(modelTrace_t& trace, int, const vxVec3&, const vxVec3&, float) const override {
        // A fraction of 1 means the trace got to its end unobstructed. The other fields of the
        // trace keep whatever the caller had in them, so they should not be read after a false
        // result.
        trace.fraction = 1.0f;
        return false;
    }
    bool TraceAll(modelTrace_t& trace, const vxVec3&, const vxVec3&, bool, bool, float) const override {
        trace.fraction = 1.0f;
        return false;
    }
    bool FastWorldTrace(modelTrace_t& trace, const vxVec3&, const vxVec3&) const override {
        trace.fraction = 1.0f;
        return false;
    }
    void StartWritingDemo(vxDemoFile*) override {}
    void StopWritingDemo() override {}
    bool ProcessDemoCommand(vxDemoFile*, renderView_t*) override { return true; }
    void RegenerateWorld() override {}
    void DebugClearLines(int) override {}
    void DebugLine(const vxVec4&, const vxVec3&, const vxVec3&, const int, const bool) override {}
    void DebugArrow(const vxVec4&, const vxVec3&, const vxVec3&, int, const int) override {}
    void DebugWinding(const vxVec4&, const vxWinding&, const vxVec3&, const vxMat3&, const int, const bool) override {}
    void DebugCircle(const vxVec4&, const vxVec3&, const vxVec3&, const float, const int, const int,
                     const bool) override {}
    void DebugSphere(const vxVec4&, const vxSphere&, const int, bool) override {}
    void DebugBounds(const vxVec4&, const vxBounds&, const vxVec3&, const int) override {}
    void DebugBox(const vxVec4&, const vxBox&, const int) override {}
    void DebugFrustum(const vxVec4&, const vxFrustum&, const bool, const int) override {}
    void DebugCone(const vxVec4&, const vxVec3&, const vxVec3&, float, float, const int) override {}
    void DebugAxis(const vxVec3&, const vxMat3&) override {}
    void DebugClearPolygons(int) override {}
    void DebugPolygon(const vxVec4&, const vxWinding&, const int, const bool) override {}
    void DrawText(const char*, const vxVec3&, float, const vxVec4&, const vxMat3&, const int, const int,
                  bool) override {}
    void DebugScreenRect(const vxVec4&, const vxScreenRect&, const viewDef_t*) override {}
};

// Records "add N", "update N", "free N" and "overlay N" for entity definitions, handing out
// handles 1, 2, 3 ...; keeps the last record given for each handle; answers area queries
// through areasOf when a test sets it.
class vxEntityDefRecordingWorld : public vxRenderWorldDouble {
public:
    std::vector<std::string> calls;
    // The placeholder at index 0 makes the first real handle 1, so a handle can index this vector
    // directly.
    std::vector<renderEntity_t> records{renderEntity_t()};  // by handle; 0 unused
    // Mutable because the area query that appends to it is const.
    mutable std::vector<vxBounds> areaQueries;
    // While this is empty, queries get the base class's answer.
    std::function<std::vector<int>(const vxBounds&)> areasOf;

    // The handle is the index of the record just appended: with only the placeholder present, the
    // push makes the size 2 and the handle 1. The entity must not be null, as it is copied by
    // dereferencing.
    int AddEntityDef(const renderEntity_t* re) override {
        records.push_back(*re);
        const int handle = static_cast<int>(records.size()) - 1;
        calls.push_back("add " + std::to_string(handle));
        return handle;
    }
    // The handle must be one that AddEntityDef returned, as it indexes the vector unchecked. The
    // earlier record is overwritten, so only the log shows how many updates there were.
    void UpdateEntityDef(int handle, const renderEntity_t* re) override {
        records[handle] = *re;
        calls.push_back("update " + std::to_string(handle));
    }
    // The record stays in place, so a test can still inspect it after the free, and the handle is
    // not given out again.
    void FreeEntityDef(int handle) override { calls.push_back("free " + std::to_string(handle)); }
    void ProjectOverlay(int handle, const vxPlane[2], const vxMaterial*) override {
        calls.push_back("overlay " + std::to_string(handle));
    }
    int BoundsInAreas(const vxBounds& bounds, int* areas, int maxAreas) const override {
        // Logged before the lookup is chosen, so queries are kept whether or not a test has set
        // one.
        areaQueries.push_back(bounds);
        if (!areasOf) {
            return vxRenderWorldDouble::BoundsInAreas(bounds, areas, maxAreas);
        }
        const std::vector<int> found = areasOf(bounds);
        int count = 0;
        for (int area : found) {
            // Areas beyond the caller's limit are dropped: if the lookup finds 3, 5 and 7 and the
            // limit is 2, the array gets 3 and 5 and the result is 2.
            if (count < maxAreas) {
                areas[count++] = area;
            }
        }
        return count;
    }
};

#endif
