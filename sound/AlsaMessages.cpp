// The ALSA library is OpenAL's to load: it is looked up only when already loaded, never linked.
#include "sound/AlsaMessages.h"

#include <cstdarg>
#include <cstdio>

#include "framework/Common.h"

#if defined(__linux__)
#include <dlfcn.h>

namespace {

typedef void (*alsaErrorHandler_t)(const char* file, int line, const char* function, int err, const char* fmt, ...);
typedef int (*alsaSetErrorHandler_t)(alsaErrorHandler_t handler);

// Messages longer than the buffer are cut at 511 characters and still terminated. The signature
// must stay that of alsaErrorHandler_t, since ALSA calls it through that type.
void AlsaMessage(const char*, int, const char* function, int, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->DeveloperPrintf("ALSA: %s: %s\n", function ? function : "", text);
}

// Null when the library lacks the symbol, so both callers test the result before calling it.
alsaSetErrorHandler_t SetHandlerOf(void* library) {
    return reinterpret_cast<alsaSetErrorHandler_t>(dlsym(library, "snd_lib_error_set_handler"));
}

}  // namespace

vxAlsaMessageRoute::vxAlsaMessageRoute() {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, but that handle
    // still counts as a reference.
    library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (library && SetHandlerOf(library)) {
        SetHandlerOf(library)(AlsaMessage);
    }
}

vxAlsaMessageRoute::~vxAlsaMessageRoute() {
    if (!library) {
        return;
    }
    // Null puts ALSA's own handler back.
    if (SetHandlerOf(library)) {
        SetHandlerOf(library)(nullptr);
    }
    // Gives back the reference from the constructor, last because the lookup above needs the
    // handle.
    dlclose(library);
}

#else

vxAlsaMessageRoute::vxAlsaMessageRoute() {}
vxAlsaMessageRoute::~vxAlsaMessageRoute() {}

#endif
