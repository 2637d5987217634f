// vxMaterial, the material declaration: how a surface is drawn (stages with their images,
// blending, texture coordinates and expression registers), how it is sorted, culled and
// shadowed, and the content and surface flags the collision model and the game read. The
// renderer reads the members directly; the parser fills them once per parse.
#ifndef VX_RENDERER_MATERIAL_H
#define VX_RENDERER_MATERIAL_H

#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Image.h"

class vxLexer;
class vxCinematic;
class vxMegaTexture;
class vxUserInterface;
struct materialParseData_t;

// ---- content and surface flags ----

enum {
    CONTENTS_SOLID = 0x1,
    CONTENTS_OPAQUE = 0x2,
    CONTENTS_WATER = 0x4,
    CONTENTS_PLAYERCLIP = 0x8,
    CONTENTS_MONSTERCLIP = 0x10,
    CONTENTS_MOVEABLECLIP = 0x20,
    CONTENTS_IKCLIP = 0x40,
    CONTENTS_BLOOD = 0x80,
    CONTENTS_TRIGGER = 0x1000,
    CONTENTS_AAS_SOLID = 0x2000,
    CONTENTS_AAS_OBSTACLE = 0x4000,
    CONTENTS_FLASHLIGHT_TRIGGER = 0x8000,
    CONTENTS_AREAPORTAL = 0x100000,
    CONTENTS_NOCSG = 0x200000
};

enum {
    SURF_TYPE_MASK = 0xF,
    SURF_NODAMAGE = 0x10,
    SURF_SLICK = 0x20,
    SURF_COLLISION = 0x40,
    SURF_LADDER = 0x80,
    SURF_NOIMPACT = 0x100,
    SURF_NOSTEPS = 0x200,
    SURF_DISCRETE = 0x400,
    SURF_NOFRAGMENT = 0x800,
    SURF_NULLNORMAL = 0x1000
};

enum {
    MATERIAL_DEFAULTED = 0x1,
    MATERIAL_POLYGONOFFSET = 0x2,
    MATERIAL_NOSHADOWS = 0x4,
    MATERIAL_FORCESHADOWS = 0x8,
    MATERIAL_NOSELFSHADOW = 0x10,
    MATERIAL_NOPORTALFOG = 0x20
};

// Sort values; any other number in the text is a sort value of its own.
enum materialSort_t {
    SORT_SUBVIEW = -3,
    SORT_GUI = -2,
    SORT_UNSET = -1,
    SORT_OPAQUE = 0,
    SORT_PORTAL_SKY = 1,
    SORT_DECAL = 2,
    SORT_FAR = 3,
    SORT_MEDIUM = 4,
    SORT_CLOSE = 5,
    SORT_ALMOST_NEAREST = 6,
    SORT_NEAREST = 7,
    SORT_POST_PROCESS = 100
};

enum materialCoverage_t { COVERAGE_UNSET = 0, COVERAGE_OPAQUE = 1, COVERAGE_PERFORATED = 2, COVERAGE_TRANSLUCENT = 3 };
enum cullMode_t { CULL_FRONT_SIDED = 0, CULL_BACK_SIDED = 1, CULL_TWO_SIDED = 2 };
enum stageLighting_t { LIGHTING_AMBIENT = 0, LIGHTING_BUMP = 1, LIGHTING_DIFFUSE = 2, LIGHTING_SPECULAR = 3 };
enum texgenMode_t {
    TEXGEN_EXPLICIT = 0,
    TEXGEN_NORMAL = 1,
    TEXGEN_REFLECT = 2,
    TEXGEN_SKYBOX = 3,
    TEXGEN_WOBBLESKY = 4,
    TEXGEN_SCREEN = 5,
    TEXGEN_SCREEN2 = 6,
    TEXGEN_GLASSWARP = 7
};
enum dynamicImage_t { DYNAMIC_NONE = 0, DYNAMIC_MIRROR = 3, DYNAMIC_XRAY = 4, DYNAMIC_REMOTE = 5 };
enum vertexColorMode_t { VERTEXCOLOR_IGNORE = 0, VERTEXCOLOR_MODULATE = 1, VERTEXCOLOR_INVERSE_MODULATE = 2 };
enum deformKind_t {
    DEFORM_NONE = 0,
    DEFORM_SPRITE = 1,
    DEFORM_TUBE = 2,
    DEFORM_FLARE = 3,
    DEFORM_EXPAND = 4,
    DEFORM_MOVE = 5,
    DEFORM_EYEBALL = 6,
    DEFORM_PARTICLE = 7,
    DEFORM_PARTICLE2 = 8,
    DEFORM_TURBULENT = 9
};
enum expressionOpType_t {
    OP_TYPE_ADD = 0,
    OP_TYPE_SUBTRACT = 1,
    OP_TYPE_MULTIPLY = 2,
    OP_TYPE_DIVIDE = 3,
    OP_TYPE_MOD = 4,
    OP_TYPE_TABLE = 5,
    OP_TYPE_GT = 6,
    OP_TYPE_GE = 7,
    OP_TYPE_LT = 8,
    OP_TYPE_LE = 9,
    OP_TYPE_EQ = 10,
    OP_TYPE_NE = 11,
    OP_TYPE_AND = 12,
    OP_TYPE_OR = 13,
    OP_TYPE_SOUND = 14
};

// ---- drawing-state bits of a stage, shared with the back end ----

enum {
    STATE_SRCBLEND_ONE = 0x0,
    STATE_SRCBLEND_ZERO = 0x1,
    STATE_SRCBLEND_DST_COLOR = 0x3,
    STATE_SRCBLEND_ONE_MINUS_DST_COLOR = 0x4,
    STATE_SRCBLEND_SRC_ALPHA = 0x5,
    STATE_SRCBLEND_ONE_MINUS_SRC_ALPHA = 0x6,
    STATE_SRCBLEND_DST_ALPHA = 0x7,
    STATE_SRCBLEND_ONE_MINUS_DST_ALPHA = 0x8,
    STATE_SRCBLEND_ALPHA_SATURATE = 0x9,
    STATE_SRCBLEND_BITS = 0x0F,

    STATE_DSTBLEND_ZERO = 0x00,
    STATE_DSTBLEND_ONE = 0x20,
    STATE_DSTBLEND_SRC_COLOR = 0x30,
    STATE_DSTBLEND_ONE_MINUS_SRC_COLOR = 0x40,
    STATE_DSTBLEND_SRC_ALPHA = 0x50,
    STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA = 0x60,
    STATE_DSTBLEND_DST_ALPHA = 0x70,
    STATE_DSTBLEND_ONE_MINUS_DST_ALPHA = 0x80,
    STATE_DSTBLEND_BITS = 0xF0,

    STATE_DEPTHMASK = 0x100,
    STATE_REDMASK = 0x200,
    STATE_GREENMASK = 0x400,
    STATE_BLUEMASK = 0x800,
    STATE_ALPHAMASK = 0x1000,
    STATE_DEPTHFUNC_EQUAL = 0x20000,

    // The whole value, not a combination: an interaction stage drawn as a simple pass.
    STATE_SIMPLE_PASS_MARKER = 9000
};

// ---- limits ----

const int NUM_PREDEFINED_REGISTERS = 21;  // time, parm0..parm11, global0..global7
const int MAX_EXPRESSION_REGISTERS = 4096;
const int MAX_EXPRESSION_OPS = 4096;
const int MAX_MATERIAL_STAGES = 256;
const int MAX_VERTEX_PARMS = 4;
const int MAX_FRAGMENT_MAPS = 8;
const int NUM_ENTITY_PARM_REGISTERS = 12;
const int NUM_GLOBAL_PARM_REGISTERS = 8;

// ---- records ----

struct decalInfo_t {
    int stayTime;  // milliseconds
    int fadeTime;
    float start[4];  // red, green, blue, alpha
    float end[4];
};

struct expressionOp_t {
    expressionOpType_t opType;
    int a, b, c;  // registers; for OP_TYPE_TABLE, a is the table declaration's index
};

struct programStage_t {
    int vertexProgram;
    int numVertexParms;
    int vertexParms[MAX_VERTEX_PARMS][4];
    int fragmentProgram;
    int numFragmentProgramImages;
    vxImage* fragmentProgramImages[MAX_FRAGMENT_MAPS];
    vxMegaTexture* megaTexture;
};

struct stageTexture_t {
    vxCinematic* cinematic = nullptr;
    vxImage* image = nullptr;
    texgenMode_t texgen = TEXGEN_EXPLICIT;
    bool hasMatrix = false;
    int matrix[2][3] = {};  // registers; row 0 gives s, row 1 gives t, as row . (s, t, 1)
    dynamicImage_t dynamic = DYNAMIC_NONE;
    int width = 0, height = 0;
    int dynamicFrameCount = 0;
};

struct materialStage_t {
    int conditionRegister = 0;
    stageLighting_t lighting = LIGHTING_AMBIENT;
    int drawStateBits = 0;
    int color[4] = {};
    bool hasAlphaTest = false;
    int alphaTestRegister = 0;
    stageTexture_t texture;
    vertexColorMode_t vertexColor = VERTEXCOLOR_IGNORE;
    bool ignoreAlphaTest = false;
    float privatePolygonOffset = 0.0f;
    programStage_t* programStage = nullptr;  // owned by the material

    // What the stage asked the image manager for: the image program's canonical text (empty
    // without an image) and the storage depth chosen.
    vxStr imageName;
    vxTextureDepth depth = DEPTH_DEFAULT;
};

class vxMaterial : public vxDecl {
public:
    vxMaterial();
    ~vxMaterial() override;

    bool SetDefaultText() override;
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override;
    void Print() const override;
    // The first stage's image name; "_scratch" without one.
    const char* ImageName() const;

    // ---- read access ----
    int GetNumStages() const { return numStages; }
    const materialStage_t* GetStage(int index) const { return &stages[index]; }
    int GetNumAmbientStages() const { return numAmbientStages; }
    // 1 to 3 for "guisurf entity", "entity2", "entity3"; 0 otherwise.
    int GetEntityGui() const { return entityGui; }
    // Whether the material names a GUI of its own ("guisurf" with a file).
    bool HasGui() const { return guiName.Length() > 0; }
    const char* GetGuiName() const { return guiName.c_str(); }
    // The GUI the surface shows; not owned (the GUI manager keeps it).
    vxUserInterface* GlobalGui() const { return gui; }
    int GetContentFlags() const { return contentFlags; }
    int GetSurfaceFlags() const { return surfaceFlags; }
    int GetSurfaceType() const { return surfaceFlags & SURF_TYPE_MASK; }
    int GetMaterialFlags() const { return materialFlags; }
    bool IsDefaulted() const { return (materialFlags & MATERIAL_DEFAULTED) != 0; }
    const decalInfo_t& GetDecalInfo() const { return decalInfo; }
    float GetSort() const { return sort; }
    materialCoverage_t Coverage() const { return coverage; }
    cullMode_t GetCullType() const { return cullType; }
    int GetNumRegisters() const { return numRegisters; }
    int GetNumOps() const { return numOps; }
    const float* GetExpressionRegisters() const { return expressionRegisters; }
    const expressionOp_t* GetOps() const { return ops; }

    // ---- services ----
    vxImage* GetEditorImage() const;
    void AddReference();
    texgenMode_t Texgen() const;
    int GetImageWidth() const;
    int GetImageHeight() const;
    int CinematicLength() const;
    void UpdateCinematic(int time) const;
    void CloseCinematic() const;
    void ResetCinematicTime(int time) const;
    // The registers evaluated once at parse time, or null when they must be evaluated per surface.
    const float* ConstantRegisters() const;
    const materialStage_t* GetBumpStage() const;
    void ReloadImages(bool force) const;
    void SetStageImagesValue(int value) const;
    void SetSort(float value) const { sort = value; }
    void SetGui(const char* name);

    // ---- parsed data, read directly by the renderer ----
    vxStr desc;
    vxStr renderBump;
    vxImage* lightFalloffImage;
    int entityGui;
    vxUserInterface* gui;
    vxStr guiName;
    bool noFog;
    int spectrum;
    float polygonOffset;
    int contentFlags;
    int surfaceFlags;
    int materialFlags;
    decalInfo_t decalInfo;
    mutable float sort;
    deformKind_t deform;
    int deformRegisters[4];
    const vxDecl* deformDecl;
    int texGenRegisters[4];
    materialCoverage_t coverage;
    cullMode_t cullType;
    bool shouldCreateBackSides;
    bool fogLight;
    bool blendLight;
    bool ambientLight;
    bool unsmoothedTangents;
    bool hasSubview;
    bool allowOverlays;
    int numOps;
    expressionOp_t* ops;
    int numRegisters;
    float* expressionRegisters;
    float* constantRegisters;
    int numStages;
    int numAmbientStages;
    materialStage_t* stages;
    materialParseData_t* parseData;
    float surfaceArea;
    vxStr editorImageName;
    mutable vxImage* editorImage;
    float editorAlpha;
    bool suppressInSubview;
    bool portalSky;
    int refCount;

private:
    friend struct vxMaterialParser;
    void CommonInit();
    vxMaterial(const vxMaterial&) = delete;
    vxMaterial& operator=(const vxMaterial&) = delete;
};

// Fills registers (numRegisters floats) for one surface: the constants, then time (seconds),
// the entity's twelve shader parameters and the view's first eight, then the ops in order.
// viewParms may be null (all zero); soundAmplitude is null for a surface without an emitter.
void R_EvaluateExpression(const vxMaterial* material, float* registers, const float* entityParms, float viewTime,
                          const float* viewParms, const float* soundAmplitude);

#endif
