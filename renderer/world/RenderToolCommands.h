// The renderer's tool commands: view size, GUI touching, the test image and video, the
// frame-rate benchmark, the material-area and duplicate-image reports and the surface reload.
#ifndef VX_RENDERER_WORLD_RENDERTOOLCOMMANDS_H
#define VX_RENDERER_WORLD_RENDERTOOLCOMMANDS_H

class vxCmdArgs;
class vxMaterial;
struct renderView_t;

void R_SizeUp_f(const vxCmdArgs& args);
void R_SizeDown_f(const vxCmdArgs& args);
void R_TouchGui_f(const vxCmdArgs& args);
void R_TestImage_f(const vxCmdArgs& args);
void R_TestVideo_f(const vxCmdArgs& args);
void R_Benchmark_f(const vxCmdArgs& args);
void R_ReportSurfaceAreas_f(const vxCmdArgs& args);
void R_ReportImageDuplication_f(const vxCmdArgs& args);
void R_ReloadSurface_f(const vxCmdArgs& args);

// Frames per second of rendering the view in the primary world for just over a second.
float R_MeasureRenderingRate(const renderView_t* renderView);
// The order of "reportSurfaceAreas": true when a goes before b.
bool R_CompareMaterialAreas(const vxMaterial* a, const vxMaterial* b);

#endif
