// The surface builders of the imported model formats: each turns one format's scene into the
// static model's surfaces through the shared welding and corner matching, and the OBJ loading
// step that the import by extension runs.
#ifndef VX_RENDERER_MODELS_MODELBUILD_H
#define VX_RENDERER_MODELS_MODELBUILD_H

#include <cstdint>

class vxRenderModelStatic;
class vxAseModel;
class vxLwoObject;
class vxMayaModel;
class vxObjModel;
class ColladaParser;
class vxIqmReader;
class vxPskReader;
class vxSmdReader;
class vxGltfReader;
class vxMd5ConvertMesh;
class vxDrawVert;
template <class T>
class vxList;

// Each builder answers false when the scene is missing or has no units, or when an index in
// it is bad (a warning naming the model has been given; the caller makes the default model).
bool ConvertASEToModelSurfaces(vxRenderModelStatic* model, const vxAseModel* ase);
bool ConvertMAToModelSurfaces(vxRenderModelStatic* model, const vxMayaModel* ma);
bool ConvertOBJToModelSurfaces(vxRenderModelStatic* model, const vxObjModel* obj);
bool ConvertDAEToModelSurfaces(vxRenderModelStatic* model, const ColladaParser* dae);
bool ConvertLWOToModelSurfaces(vxRenderModelStatic* model, vxLwoObject* lwo);
bool ConvertIQMToModelSurfaces(vxRenderModelStatic* model, const vxIqmReader* iqm);
bool ConvertPSKToModelSurfaces(vxRenderModelStatic* model, const vxPskReader* psk);
bool ConvertSMDToModelSurfaces(vxRenderModelStatic* model, const vxSmdReader* smd);
bool ConvertGLTFToModelSurfaces(vxRenderModelStatic* model, const vxGltfReader* gltf);
// meshVertices holds the bind-pose vertices of each mesh of the description, in mesh order.
bool ConvertMD5MeshToModelSurfaces(vxRenderModelStatic* model, const vxMd5ConvertMesh* md5,
                                   const vxList<vxList<vxDrawVert>>& meshVertices);

// The skeletal loading steps: read the file, build its surfaces and take the file's time.
// False when the file cannot be read or built.
bool LoadIQM(vxRenderModelStatic* model, const char* fileName);
bool LoadPSK(vxRenderModelStatic* model, const char* fileName);
bool LoadSMD(vxRenderModelStatic* model, const char* fileName);
bool LoadMD5Mesh(vxRenderModelStatic* model, const char* fileName);
bool LoadGLTF(vxRenderModelStatic* model, const char* fileName);

// Reads, parses and builds an OBJ file; false when the file cannot be read or is malformed.
bool R_ImportOBJ(vxRenderModelStatic* model, const char* fileName);

// A LightWave object as an ASE scene (one object per LightWave surface); null for no object.
// The model name is used in the vertex-data warning, the file name in the others.
vxAseModel* ConvertLWOToASE(const char* modelName, vxLwoObject* object, const char* fileName);

// The scene readers the tools library gives the import table at start-up; a format without its
// reader fails to load and its models become the default cube. The LightWave reader sets the
// chunk ID and file position where a malformed file failed.
typedef vxAseModel* (*aseSceneLoader_t)(const char* fileName);
typedef vxLwoObject* (*lwoSceneLoader_t)(const char* fileName, uint32_t* failId, int* failPos);
void R_SetSceneLoaders(aseSceneLoader_t aseLoader, lwoSceneLoader_t lwoLoader);
// The Collada reader: null when the document was refused (it has warned); an empty document
// when the file was missing.
typedef ColladaParser* (*daeSceneLoader_t)(const char* fileName);
void R_SetColladaLoader(daeSceneLoader_t daeLoader);
typedef vxMayaModel* (*maSceneLoader_t)(const char* fileName);
void R_SetMayaLoader(maSceneLoader_t maLoader);

// A colour component in 0..1 as a byte, clamped.
uint8_t ColorFloatToByte(float f);

#endif
