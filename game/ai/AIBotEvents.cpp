#include "game/ai/AIBot.h"

CLASS_DECLARATION(vxAI, vxAI_Bot)
END_CLASS
