// Stands in for the input and window events until they land: no grab to apply.
#include "system/System.h"

void Sys_GrabInput() {}
