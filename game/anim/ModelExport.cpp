// The model exporter: none until the model converters land.
#include "game/anim/ModelExport.h"

vxModelExporter* modelExporter = nullptr;

bool vxModelExporter::forceExport = false;
