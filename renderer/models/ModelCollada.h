// The Collada document: the parser's five libraries (data arrays, accessors, meshes, nodes,
// materials) and their records, which the surface builder reads, and the (always empty)
// animation tree. The reading itself lives with the importers (tools/importers/ColladaParser.cpp).
#ifndef VX_RENDERER_MODELS_MODELCOLLADA_H
#define VX_RENDERER_MODELS_MODELCOLLADA_H

#include <cstdint>

#include "core/lib/Lib.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/models/ModelNameTable.h"

class vxXmlPullReader;
class vxLexer;

struct ColladaDataArray {
    ColladaDataArray() : isString(false), floats(16), strings(16) {}
    bool isString;
    vxList<float> floats;
    vxList<vxStr> strings;
};

struct ColladaAccessor {
    ColladaAccessor() : count(0), size(0), offset(0), stride(1), params(16), components{0, 0, 0, 0}, data(nullptr) {}
    int count;
    int size;
    int offset;
    int stride;
    vxList<vxStr> params;
    int components[4];
    vxStr source;
    ColladaDataArray* data;  // resolved on first use; owned by the parser
};

enum {
    INPUT_INVALID,
    INPUT_VERTEX,
    INPUT_POSITION,
    INPUT_NORMAL,
    INPUT_TEXCOORD,
    INPUT_COLOR,
    INPUT_TANGENT,
    INPUT_BITANGENT
};

struct ColladaInput {
    ColladaInput() : type(INPUT_INVALID), set(0), offset(0), resolved(nullptr) {}
    int type;
    int set;
    int offset;
    vxStr accessor;
    ColladaAccessor* resolved;
};

struct ColladaSubMesh {
    vxStr material;
    int count;
};

enum {
    PRIM_INVALID,
    PRIM_LINES,
    PRIM_LINESTRIPS,
    PRIM_TRIANGLES,
    PRIM_TRISTRIPS,
    PRIM_TRIFANS,
    PRIM_POLYLIST,
    PRIM_POLYGONS
};

// The streams hold one entry per vertex reference, parallel to each other.
struct ColladaMesh {
    vxStr vertexId;
    vxList<ColladaInput> vertexInputs;
    vxList<vxVec3> positions;
    vxList<vxVec3> normals;
    vxList<vxVec3> tangents;
    vxList<vxVec3> bitangents;
    vxList<vxVec2> texCoords;
    vxList<uint32_t> colors;  // PackColor of (r, g, b, a)
    vxList<int> faceSizes;
    vxList<int> facePositionIndices;
    vxList<ColladaSubMesh> subMeshes;
};

enum { TRANSFORM_LOOKAT, TRANSFORM_ROTATE, TRANSFORM_TRANSLATE, TRANSFORM_SCALE, TRANSFORM_SKEW, TRANSFORM_MATRIX };

struct ColladaTransform {
    vxStr sid;
    int kind;
    float values[16];
};

struct ColladaGeometryInstance {
    vxStr geometry;
    vxList<vxStr> materials;
};

struct ColladaNode {
    ColladaNode() : parent(nullptr) {}
    vxStr name;
    vxStr id;
    vxStr sid;
    ColladaNode* parent;
    vxList<ColladaNode*> children;  // not owned
    vxList<ColladaTransform> transforms;
    vxList<ColladaGeometryInstance> geometryInstances;
    vxList<vxStr> lightInstances;
    vxList<vxStr> cameraInstances;
    vxList<vxStr> nodeInstances;
    vxStr primaryCamera;
};

struct ColladaMaterial {
    vxStr effect;
};

struct colladaChannel_t {
    vxStr source;
    vxStr target;
    vxStr semantic;
};

struct colladaAnimation_t {
    colladaAnimation_t() : channels(16), children(16) {}
    vxStr name;
    vxList<colladaChannel_t> channels;
    vxList<colladaAnimation_t*> children;  // each owned and on the heap
};

// Releases what the node owns, children first; the node's own storage stays with its owner.
void FreeColladaNodeTree(colladaAnimation_t* node);

class ColladaParser {
public:
    enum { UP_X, UP_Y, UP_Z };
    enum { FORMAT_1_5, FORMAT_1_4, FORMAT_1_3 };

    // An empty document (the builder's tests fill the libraries themselves).
    ColladaParser();
    // Reads the whole file; the file's time stamp (-1 when missing) goes through fileTime.
    // Defined with the importers. Throws vxException ("Collada: <file> - <message>") on a
    // document it refuses; the records read so far are released with the object.
    ColladaParser(const char* fileName, int* fileTime);
    ~ColladaParser();
    ColladaParser(const ColladaParser&) = delete;
    ColladaParser& operator=(const ColladaParser&) = delete;

    // The transforms multiplied in order on the right; row-major, translation in the last column.
    vxMat4 ComputeNodeTransform(const vxList<ColladaTransform>& transforms) const;

    // Records enter through these, so the parser owns each even after a later one replaces it.
    ColladaDataArray* NewDataArray(const char* id);
    ColladaAccessor* NewAccessor(const char* id);
    ColladaMesh* NewMesh(const char* id);
    ColladaNode* NewNode(const char* id);
    ColladaMaterial* NewMaterial(const char* id);

    vxStr fileName;
    int fileTime;
    vxModelNameTable<ColladaDataArray*> dataLibrary;
    vxModelNameTable<ColladaAccessor*> accessorLibrary;
    vxModelNameTable<ColladaMesh*> meshLibrary;
    vxModelNameTable<ColladaNode*> nodeLibrary;
    vxModelNameTable<ColladaMaterial*> materialLibrary;
    ColladaNode* rootNode;
    float unitSize;
    int upAxis;
    int format;
    colladaAnimation_t animations;

private:
    vxXmlPullReader* reader;  // only while the constructor reads
    int nodeDepth;
    vxList<ColladaDataArray*> ownedDataArrays;
    vxList<ColladaAccessor*> ownedAccessors;
    vxList<ColladaMesh*> ownedMeshes;
    vxList<ColladaNode*> ownedNodes;
    vxList<ColladaMaterial*> ownedMaterials;

    // Every record freed and the libraries emptied.
    void Release();

    // The reading, defined with the importers.
    void ReadRoot();
    void ReadColladaElement();
    void ReadAsset();
    void ReadGeometryLibrary();
    void ReadGeometry(ColladaMesh* mesh);
    void ReadMesh(ColladaMesh* mesh);
    void ReadSource();
    void ReadDataArray();
    void ReadAccessor(const char* sourceId);
    void ReadVertices(ColladaMesh* mesh);
    void ReadInput(vxList<ColladaInput>& inputs);
    static int InputTypeFromSemantic(const char* semantic);
    void ReadIndexData(ColladaMesh* mesh);
    void ReadPrimitiveIndices(ColladaMesh* mesh, vxList<ColladaInput>& inputs, int count, const vxList<int>& vcount,
                              int type);
    void AppendVertexData(ColladaMesh* mesh, const ColladaInput& input, int index);
    void ReadVisualSceneLibrary();
    void ReadNode(ColladaNode* parent);
    void ReadTransform(ColladaNode* node, int kind);
    void ReadGeometryInstance(ColladaNode* node);
    void ReadVertexInputBindings();
    void ReadMaterialLibrary();
    void ReadMaterial(ColladaMaterial* material);
    void ReadScene();

    int FindAttribute(const char* name) const;
    int GetAttribute(const char* name) const;
    void SkipElement();
    const char* GetTextContent();
    const char* TryGetTextContent();
    void ExpectClosing(const char* name);
    ColladaAccessor* ResolveAccessor(const char* name) const;
    ColladaDataArray* ResolveDataArray(const char* name) const;
    bool IsStart(const char* name) const;
    bool IsEnd(const char* name) const;
    [[noreturn]] void ReportError(const char* fmt, ...) const VX_PRINTF_LIKE(2, 3);
    [[noreturn]] void DropError(const char* text) const;
    void CheckLexer(const vxLexer& lexer) const;
};

#endif
