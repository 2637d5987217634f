// The surface builders of the imported model formats: each turns one format's scene into the
// static model's surfaces through the shared welding and corner matching, and the OBJ loading
// step that the import by extension runs.
#ifndef VX_RENDERER_MODELBUILD_H
#define VX_RENDERER_MODELBUILD_H

#include <cstdint>

class vxRenderModelStatic;
class vxAseModel;
class vxLwoObject;
class vxMayaModel;
class vxObjModel;
class ColladaParser;

// Each builder answers false when the scene is missing or has no units, or when an index in
// it is bad (a warning naming the model has been given; the caller makes the default model).
bool ConvertASEToModelSurfaces(vxRenderModelStatic* model, const vxAseModel* ase);
bool ConvertMAToModelSurfaces(vxRenderModelStatic* model, const vxMayaModel* ma);
bool ConvertOBJToModelSurfaces(vxRenderModelStatic* model, const vxObjModel* obj);
bool ConvertDAEToModelSurfaces(vxRenderModelStatic* model, const ColladaParser* dae);
bool ConvertLWOToModelSurfaces(vxRenderModelStatic* model, vxLwoObject* lwo);

// Reads, parses and builds an OBJ file; false when the file cannot be read or is malformed.
bool R_ImportOBJ(vxRenderModelStatic* model, const char* fileName);

// A LightWave object as an ASE scene (one object per LightWave surface); null for no object.
// The model name is used in the vertex-data warning, the file name in the others.
vxAseModel* ConvertLWOToASE(const char* modelName, vxLwoObject* object, const char* fileName);

// A colour component in 0..1 as a byte, clamped.
uint8_t ColorFloatToByte(float f);

#endif
