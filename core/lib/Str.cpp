#include "core/lib/Str.h"
#include <cstdio>
int vxStr::vsnPrintf(char* dest, int size, const char* fmt, va_list args) {
    return vsnprintf(dest, size, fmt, args);
}
