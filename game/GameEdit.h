// vxGameEdit: what the game offers tools and GUI render windows: turning spawn keys into render
// parameters and looking up and posing animations. Only the operations in use are declared.
#ifndef VX_GAME_GAMEEDIT_H
#define VX_GAME_GAMEEDIT_H

class vxDict;
class vxJointMat;
class vxMD5Anim;
class vxRenderModel;
class vxVec3;
struct renderEntity_t;
struct renderLight_t;
struct soundReference_t;

class vxGameEdit {
public:
    virtual ~vxGameEdit() {}

    // Fills a light's render parameters from keys such as "origin" and "_color".
    virtual void ParseLightSpawnArgs(const vxDict* args, renderLight_t* renderLight) = 0;
    // Fills an entity's render parameters from keys such as "model" and "origin".
    virtual void ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity) = 0;

    // The animation of that name in the entity definition's model definition, or null.
    virtual const vxMD5Anim* FindAnimByDef(const char* classname, const char* animname) = 0;
    // Milliseconds.
    virtual int AnimLength(const vxMD5Anim* anim) = 0;
    // Poses the joints at a time; the joint count must be the model's.
    virtual void ANIM_CreateAnimFrame(const vxRenderModel* model, const vxMD5Anim* anim, int numJoints,
                                      vxJointMat* frame, int time, const vxVec3& offset, bool removeOriginOffset) = 0;
};

// Null until the game is loaded.
extern vxGameEdit* gameEdit;

// The game's own parsing of spawn keys into render entities and sound references. The light and
// animation operations arrive with the light entity and the animator; until then the global
// gameEdit stays null and entity spawning calls this object directly.
class vxGameEditLocal {
public:
    // Clears the record, then fills model, bounds, skin, shader, origin, axis, colour, shader
    // parms, shadow flags and GUIs from the keys.
    void ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity);
    // Clears the reference, then fills the distances, volume, shakes, origin, diversity, flags,
    // sound class and shader from the "s_" keys.
    void ParseSoundSpawnArgs(const vxDict* args, soundReference_t* soundRef);
    // Clears the record, then fills origin, projection, radius, axis, colour, shader parms,
    // flags and material from the light keys.
    void ParseLightSpawnArgs(const vxDict* args, renderLight_t* renderLight);
};

extern vxGameEditLocal gameEditLocal;

#endif
