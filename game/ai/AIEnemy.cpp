// The monster's enemy: taking and losing it, what it knows of where the enemy is and can be
// reached, the side view's plane rule, activation, scripted cinematics and talk.
#include "game/ai/AI.h"

void vxAI::UpdateEnemyPosition() {}
