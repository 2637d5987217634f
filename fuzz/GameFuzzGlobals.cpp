// The engine systems the game object reaches beyond the core, for the fuzz targets that link the
// whole game object without the engine: none of them is there.
#include "framework/Sys.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UserInterface.h"

vxSys* sys = nullptr;
vxSoundSystem* soundSystem = nullptr;
vxUserInterfaceManager* userInterfaceManager = nullptr;
vxRenderSystem* renderSystem = nullptr;
vxRenderModelManager* renderModelManager = nullptr;
int editorFlags = 0;
