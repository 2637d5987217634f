// The game-edit interface's global; the game sets it when it loads.
#include "game/GameEdit.h"

vxGameEdit* gameEdit = nullptr;
