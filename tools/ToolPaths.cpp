// The relative-name rule of the tools' outside input.
#include "tools/ToolPaths.h"

#include <cstring>

// Refuses a leading slash or a colon anywhere, then walks the parts between slashes of either
// kind: "a/../b" fails at its second part, while "a/..b" passes because that part is longer than
// two dots.
bool Tool_IsRelativeFileName(const char* name) {
    if (name[0] == '/' || name[0] == '\\' || strchr(name, ':') != nullptr) {
        return false;
    }
    const char* part = name;
    for (;;) {
        const size_t length = strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        if (part[length] == '\0') {
            return true;
        }
        part += length + 1;
    }
}
