// vxAASSettings: one navigation type. The mover's box, which reachabilities the compiler makes,
// the heights and gravity that decide them, the travel times of the special movements and the
// extension of the type's files. Every navigation file carries a copy as its settings block.
#ifndef VX_GAME_AI_AASSETTINGS_H
#define VX_GAME_AI_AASSETTINGS_H

#include "core/geometry/Bounds.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

class vxDict;
class vxFile;
class vxLexer;

const int MAX_AAS_BOUNDING_BOXES = 4;

class vxAASSettings {
public:
    vxAASSettings();

    // Reads the 18 keys of a navigation type's entity definition; a missing key is an Error.
    bool FromDict(const char* name, const vxDict* dict);
    // Reads a settings file: the keyword "settings" and the block.
    bool FromFile(const vxStr& fileName);
    // Reads the block that follows the keyword "settings".
    bool FromParser(vxLexer& src);
    // Whether map entities of the class are positions of this type; an entity whose box does
    // not fit is an Error.
    bool ValidEntity(const char* classname) const;
    bool WriteToFile(vxFile* fp) const;
    // Whether the bounds lie inside box 0, sides included.
    bool ContainsBounds(const vxBounds& bounds) const;

    // Sets gravity and its derived direction, inverse and length.
    void SetGravity(const vxVec3& newGravity);

    int numBoundingBoxes;
    vxBounds boundingBoxes[MAX_AAS_BOUNDING_BOXES];
    bool usePatches;
    bool writeBrushMap;
    bool playerFlood;
    bool noOptimize;
    bool allowSwimReachabilities;
    bool allowFlyReachabilities;
    vxStr fileExtension;
    vxVec3 gravity;
    vxVec3 gravityDir;
    vxVec3 invGravityDir;
    float gravityValue;
    float maxStepHeight;
    float maxBarrierHeight;
    float maxWaterJumpHeight;
    float maxFallHeight;
    float minFloorCos;
    int tt_barrierJump;
    int tt_startCrouching;
    int tt_waterJump;
    int tt_startWalkOffLedge;

private:
    bool ParseBool(vxLexer& src, bool& b);
    bool ParseInt(vxLexer& src, int& i);
    bool ParseFloat(vxLexer& src, float& f);
    bool ParseVector(vxLexer& src, vxVec3& vec);
    bool ParseBBoxes(vxLexer& src);
};

#endif
