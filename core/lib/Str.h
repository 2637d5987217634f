// Placeholder until the string type lands.
#ifndef VX_CORE_LIB_STR_H
#define VX_CORE_LIB_STR_H
#include <cstdarg>
class vxStr {
public:
    static int vsnPrintf(char* dest, int size, const char* fmt, va_list args);
};
#endif
