// The events a bind team's physics step sends to movers: a scripted move or turn reached its
// end this frame, the team was blocked (to its master), one part was blocked (to that part).
// Defined here once, for the entity base that sends them and the movers that handle them.
#ifndef VX_GAME_ENTITIES_MOVEREVENTS_H
#define VX_GAME_ENTITIES_MOVEREVENTS_H

#include "game/gamesys/Event.h"

inline const vxEventDef EV_ReachedPos("<reachedpos>", nullptr);
inline const vxEventDef EV_ReachedAng("<reachedang>", nullptr);
// The blocked team member and the entity that blocked it.
inline const vxEventDef EV_TeamBlocked("<teamblocked>", "ee");
// The entity that blocked the part.
inline const vxEventDef EV_PartBlocked("<partblocked>", "e");

#endif
