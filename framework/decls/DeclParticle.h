// vxDeclParticle: a particle system as a list of stages. A stage is stateless: the caller says
// which particle it wants and when, and the stage writes that particle's quads.
#ifndef VX_FRAMEWORK_DECLS_DECLPARTICLE_H
#define VX_FRAMEWORK_DECLS_DECLPARTICLE_H

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "framework/decls/DeclManager.h"

class vxDeclTable;
class vxDrawVert;
class vxFile;
class vxLexer;
class vxMaterial;
struct renderEntity_t;
struct renderView_t;

// A value over a particle's life fraction: a table, or a line from start to end.
class vxParticleParm {
public:
    float ValueAt(float frac) const;
    // The integral from 0 to frac; tables cannot be integrated and give 0.
    float Integrate(float frac) const;

    const vxDeclTable* table = nullptr;
    float startValue = 0.0f;
    float endValue = 0.0f;
};

enum prtDistribution_t { PDIST_RECT, PDIST_CYLINDER, PDIST_SPHERE };
enum prtDirection_t { PDIR_CONE, PDIR_OUTWARD };
enum prtOrientation_t { POR_VIEW, POR_AIMED, POR_X, POR_Y, POR_Z };
enum prtCustomPth_t { PPATH_STANDARD, PPATH_HELIX, PPATH_FLIES, PPATH_ORBIT, PPATH_DRIP };

// One particle as the caller describes it.
struct vxParticleGen {
    const renderEntity_t* entity;
    const renderView_t* view;
    int index;
    float lifeFraction;
    vxRandomGenerator seed;
    vxVec3 origin;
    vxMat3 axis;
    float age;
    vxRandomGenerator birthSeed;  // the seed at the particle's birth
    float frameBlend;             // written by the texture coordinates
};

struct particleNameTable_t {
    const char* name;
    int count;
    const char* desc;
};
extern const particleNameTable_t particleNameTable[15];

class vxParticleStage {
public:
    vxParticleStage();
    virtual ~vxParticleStage() {}
    vxParticleStage(const vxParticleStage&) = default;
    vxParticleStage& operator=(const vxParticleStage&) = default;

    // The values a stage has before its text is read.
    void Default();

    virtual int QuadsPerParticle() const;
    // Writes the particle's vertices and returns their count (a multiple of 4), 0 when invisible.
    virtual int EmitParticle(vxParticleGen* g, vxDrawVert* verts) const;

    void ParticleOrigin(vxParticleGen* g, vxVec3& origin) const;
    void ParticleTexCoordinates(vxParticleGen* g, vxDrawVert* verts) const;
    void ParticleColour(const vxParticleGen* g, vxDrawVert* verts) const;
    int ParticleVertices(vxParticleGen* g, const vxVec3& origin, vxDrawVert* verts) const;

    const char* CustomPathName() const;
    const char* CustomPathDescription() const;
    int CustomPathParmCount() const;
    void SetCustomPathByName(const char* name);

    const vxMaterial* material;
    int particleCount;
    float cycles;
    int cycleTimeMs;
    float bunching;
    float lifeTime;
    float timeOffset;
    float deadTime;
    int distribution;
    float distributionValues[4];
    int direction;
    float directionValues[4];
    vxParticleParm speed;
    float gravity;
    bool gravityInWorld;
    bool randomDistribution;
    bool entityColor;
    int customPath;
    float customPathValues[8];
    vxVec3 offset;
    int animationFrames;
    float animationRate;
    float angle;
    vxParticleParm rotation;
    int orientation;
    float orientationValues[4];
    vxParticleParm size;
    vxParticleParm aspect;
    vxVec4 color;
    vxVec4 fadeColor;
    float fadeIn;
    float fadeOut;
    float fadeIndex;
    bool disabled;
    float boundsExpansion;
    vxBounds bounds;
};

class vxDeclParticle : public vxDecl {
public:
    // The stages are deleted by FreeData, which the manager runs first.
    ~vxDeclParticle() override { stages.Clear(); }

    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override { return sizeof(vxDeclParticle); }

    // The declaration text rebuilt from the stages.
    bool RegenerateText();
    // Writes the text into its source file, or first moves the declaration to fileName.
    bool SaveToFile(const char* fileName = nullptr);

    void ComputeStageBounds(vxParticleStage* stage);

    vxList<vxParticleStage*> stages;
    vxBounds bounds;
    float depthHack = 0.0f;

private:
    vxParticleStage* ParseParticleStage(vxLexer& src);
    void ParseParms(vxLexer& src, float* parms, int maxParms);
    void ParseParametric(vxLexer& src, vxParticleParm* parm);
    void WriteStage(vxFile* f, const vxParticleStage* stage);
    void WriteParticleParm(vxFile* f, const vxParticleParm* parm, const char* name);
};

#endif
