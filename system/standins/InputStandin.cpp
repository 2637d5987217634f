// Stands in for the input and window events and the terminal console until they land: no
// grab to apply and no terminal input history to clear.
#include "system/System.h"

void Sys_GrabInput() {}

void Sys_ClearTerminalHistory() {}
