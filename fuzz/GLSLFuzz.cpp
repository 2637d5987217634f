// libFuzzer target for the GLSL file loader: the input is one program's file pair (its first
// byte picks the table entry, its second where the vertex text ends and the fragment text
// begins), compiled by the real driver on an offscreen context. Whatever the text, the entry
// must end up with a linked program, from the files or from its built-in sources; a crash, an
// escaped error or an unlinked program is a finding.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

class vxShaderFuzzFiles : public vxFileSystemDouble {
public:
    std::string vertexFile, fragmentFile;
    std::string vertexText, fragmentText;

    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        const std::string* text = nullptr;
        if (vertexFile == path) {
            text = &vertexText;
        } else if (fragmentFile == path) {
            text = &fragmentText;
        }
        if (!text) {
            *buffer = nullptr;
            return -1;
        }
        // Exactly the text's bytes, so a read one past them is caught.
        char* copy = new char[text->size() ? text->size() : 1];
        memcpy(copy, text->data(), text->size());
        *buffer = copy;
        return static_cast<int>(text->size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

bool StartGL() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_Window* window = SDL_CreateWindow("glsl fuzz", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window)) {
        return false;
    }
    if (!R_LoadCoreGLFunctions() || !R_LoadGLSLFunctions() || !GL_LoadStateFunctions()) {
        return false;
    }
    glConfig.isInitialized = true;
    glConfig.GLSLAvailable = true;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("LP_NUM_THREADS", "2", 1);
    common = &testCommon;
    vxLib::common = &testCommon;
    if (!StartGL()) {
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (64 << 10)) {
        return 0;
    }
    testCommon.Reset();
    const int index = data[0] % NUM_GLSL_PROGRAMS;
    const size_t textSize = size - 2;
    const size_t split = textSize * data[1] / 255;
    vxShaderFuzzFiles files;
    files.vertexFile = std::string("glslprogs/") + glslProgs[index].vertexFile;
    files.fragmentFile = std::string("glslprogs/") + glslProgs[index].fragmentFile;
    files.vertexText.assign(reinterpret_cast<const char*>(data + 2), split);
    files.fragmentText.assign(reinterpret_cast<const char*>(data + 2 + split), textSize - split);
    fileSystem = &files;
    const bool linked = R_LoadGLSLProgram(index);
    fileSystem = nullptr;
    if (!linked || glslProgs[index].program->program == 0) {
        __builtin_trap();
    }
    R_FreeGLSLProgram(glslProgs[index].program);
    return 0;
}
