// Stands in for the terminal console until it lands: no input history to clear.
#include "system/System.h"

void Sys_ClearTerminalHistory() {}
