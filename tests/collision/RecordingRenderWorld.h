// A render world that records the debug arrows and polygons drawn into it and does nothing else.
#ifndef VX_TESTS_COLLISION_RECORDINGRENDERWORLD_H
#define VX_TESTS_COLLISION_RECORDINGRENDERWORLD_H

#include <vector>

#include "core/geometry/Winding.h"
#include "renderer/RenderWorld.h"

class vxRecordingRenderWorld : public vxRenderWorld {
public:
    struct Arrow {
        vxVec4 color;
        vxVec3 start, end;
        int size;
    };
    struct Polygon {
        vxVec4 color;
        std::vector<vxVec3> points;
        bool depthTest;
    };
    std::vector<Arrow> arrows;
    std::vector<Polygon> polygons;

    void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size, const int) override {
        arrows.push_back({color, start, end, size});
    }
    void DebugPolygon(const vxVec4& color, const vxWinding& winding, const int, const bool depthTest) override {
        Polygon p{color, {}, depthTest};
        for (int i = 0; i < winding.GetNumPoints(); i++) {
            p.points.push_back(vxVec3(winding[i].x, winding[i].y, winding[i].z));
        }
        polygons.push_back(p);
    }

    bool InitFromMap(const char*) override { return false; }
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
    bool AreasAreConnected(int, int, portalConnection_t) override { return false; }
    int NumAreas() const override { return 0; }
    int PointInArea(const vxVec3&) const override { return -1; }
    int BoundsInAreas(const vxBounds&, int*, int) const override { return 0; }
    int NumPortalsInArea(int) override { return 0; }
    portalInfo_t GetPortal(int, int) override { return portalInfo_t(); }
    guiPoint_t GuiTrace(int, const vxVec3&, const vxVec3&) const override { return guiPoint_t(); }
    bool ModelTrace(modelTrace_t&, int, const vxVec3&, const vxVec3&, float) const override { return false; }
    bool TraceAll(modelTrace_t&, const vxVec3&, const vxVec3&, bool, bool, float) const override { return false; }
    bool FastWorldTrace(modelTrace_t&, const vxVec3&, const vxVec3&) const override { return false; }
    void StartWritingDemo(vxDemoFile*) override {}
    void StopWritingDemo() override {}
    bool ProcessDemoCommand(vxDemoFile*, renderView_t*) override { return false; }
    void RegenerateWorld() override {}
    void DebugClearLines(int) override {}
    void DebugLine(const vxVec4&, const vxVec3&, const vxVec3&, const int, const bool) override {}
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
    void DrawText(const char*, const vxVec3&, float, const vxVec4&, const vxMat3&, const int, const int,
                  bool) override {}
    void DebugScreenRect(const vxVec4&, const vxScreenRect&, const viewDef_t*) override {}
};

#endif
