// vxAI, the monster and bot AI. A stand-in until the AI arrives: only the trajectory prediction
// the map entities throw with and the monster test of the projectiles. The AI sets the pointer to its own prediction;
// until then the direction aims straight at the point.
#ifndef VX_GAME_AI_AI_H
#define VX_GAME_AI_AI_H

class vxClipModel;
class vxEntity;
class vxPlayer;
class vxVec3;

class vxAI {
public:
    // The launch direction (unit length) that brings a projectile of that speed under that
    // gravity from start to the target point, tested with traces of the clip model; the test
    // is drawn with drawTrajectory.
    static vxVec3 (*PredictTrajectory)(const vxVec3& start, const vxVec3& target, float speed, const vxVec3& gravity,
                                       const vxClipModel* clip, int clipMask, float maxHeight, const vxEntity* ignore,
                                       const vxEntity* targetEntity, bool drawTrajectory);
    // The character starts talking to the player; null until the AI answers.
    static void (*TalkTo)(vxEntity* character, vxPlayer* player);
    // Whether the entity is a monster: a projectile it fires obeys its "friendly_fire", and what
    // it hits its "ai_cant_damage". Until the AI arrives, an entity of a class named "vxAI".
    static bool (*IsMonster)(const vxEntity* ent);
};

#endif
