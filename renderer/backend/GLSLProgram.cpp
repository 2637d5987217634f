// The GLSL program table and loader. Each program first comes from its "glslprogs/" file pair;
// a pair that is missing, does not compile or does not link is replaced by the built-in
// sources, which are the shipped files compiled in and must always build.
#include "renderer/backend/GLSLProgram.h"

#include <atomic>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

#include "GLSLBuiltinSources.inc"

namespace {

// The _ENUM suffix keeps these names clear of the macros that a GL header may define for the same
// values.
const GLenum GL_FRAGMENT_SHADER_ENUM = 0x8B30;
const GLenum GL_VERTEX_SHADER_ENUM = 0x8B31;
const GLenum GL_COMPILE_STATUS_ENUM = 0x8B81;
const GLenum GL_LINK_STATUS_ENUM = 0x8B82;
const GLenum GL_VALIDATE_STATUS_ENUM = 0x8B83;
// Size of the stack buffers for GL logs, terminator included: GL cuts a longer log to 1023
// characters, so callers see its beginning.
const int INFO_LOG_SIZE = 1024;
const char PREFIX[] = "[Internal MesaGL Shaders AmigaOS4]: ";

// Both the value list handed to the aos4_r_lightModel variable and the source of its completions.
// The null entry ends the loop in R_LightModelCompletion, so it must stay last.
const char* lightModels[] = {"phong", "blinn_phong", nullptr};

// Offers whole command lines, not bare values: with argument 0 being "aos4_r_lightModel" the
// callback receives "aos4_r_lightModel phong" and then "aos4_r_lightModel blinn_phong". With no
// arguments the line starts with the space.
void R_LightModelCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    for (int i = 0; lightModels[i]; i++) {
        char line[256];
        snprintf(line, sizeof(line), "%s %s", args.Argc() > 0 ? args.Argv(0) : "", lightModels[i]);
        callback(line);
    }
}

// For messages only. A type other than the vertex one is reported as a fragment shader, the same
// two-way split that R_LoadGLSLShader makes.
const char* ShaderTypeName(uint32_t type) {
    return type == GL_VERTEX_SHADER_ENUM ? "GL_VERTEX_SHADER" : "GL_FRAGMENT_SHADER";
}

std::string ShaderLog(GLuint shader) {
    char log[INFO_LOG_SIZE] = "";
    GLsizei length = 0;
    qgl.GetShaderInfoLog(shader, INFO_LOG_SIZE, &length, log);
    // GL's length leaves out the terminator, so it is the exact size of the text. It stays 0 when
    // there is no log, which gives an empty string.
    return std::string(log, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string ProgramLog(GLuint program) {
    char log[INFO_LOG_SIZE] = "";
    GLsizei length = 0;
    qgl.GetProgramInfoLog(program, INFO_LOG_SIZE, &length, log);
    return std::string(log, length > 0 ? static_cast<size_t>(length) : 0);
}

// The first line of a compiler log, for a one-line warning.
std::string FirstLine(const std::string& log) {
    // Either line-break character ends the line, so a log with "\r\n" endings leaves no stray "\r"
    // in the warning. A log without a break is returned whole, and one that opens with a break
    // gives an empty string.
    const size_t end = log.find_first_of("\r\n");
    return end == std::string::npos ? log : log.substr(0, end);
}

// Fixes the attribute indices so that a vertex array set up for one program fits the others too.
// GL applies these bindings at the next link, so this must run before LinkProgram; calling it on a
// linked program changes nothing until a relink.
void BindAttributes(GLuint program) {
    qgl.BindAttribLocation(program, GLSL_ATTR_TEXCOORD, "attr_TexCoord");
    qgl.BindAttribLocation(program, GLSL_ATTR_TANGENT, "attr_Tangent");
    qgl.BindAttribLocation(program, GLSL_ATTR_BITANGENT, "attr_Bitangent");
    qgl.BindAttribLocation(program, GLSL_ATTR_NORMAL, "attr_Normal");
    qgl.BindAttribLocation(program, GLSL_ATTR_VERTEX, "attr_Vertex");
    qgl.BindAttribLocation(program, GLSL_ATTR_COLOR, "attr_Color");
}

// A linked program keeps its own copy of the code: the compiled shader objects, which the driver
// holds with their sources and intermediate code, go once the program links.
void ReleaseShaders(shaderProgram_t* shader) {
    uint32_t* objects[2] = {&shader->vertexShader, &shader->fragmentShader};
    for (uint32_t* object : objects) {
        if (*object) {
            // GL only marks an attached shader for deletion and keeps it until it is detached, so
            // detaching first lets the delete take effect at once. The zero stored afterwards
            // tells R_FreeGLSLProgram that nothing is left to delete.
            qgl.DetachShader(shader->program, *object);
            qgl.DeleteShader(*object);
            *object = 0;
        }
    }
}

// A built-in that fails ends the load in the engine's error. The render thread cannot raise it
// (the error stops the game from a thread that does not run it): there the failure is printed
// and the load refused, and the choice of back end falls back to ARB2 on the next frame.
void BuiltInFailed(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
void BuiltInFailed(const char* fmt, ...) {
    // Room for a full GL log plus the text around it. The longest message here, the compile
    // failure, adds fewer than 100 characters to the log, and vsnprintf would cut off an excess.
    char text[INFO_LOG_SIZE + 256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (Sys_IsRenderThread()) {
        // The finished text goes through "%s" because a compiler log may contain percent signs,
        // which would otherwise be read as format directives.
        common->Printf("%s", text);
        return;
    }
    common->Error("%s", text);
}

// Links the record's two file shaders; true when GL reports it linked. A program that fails to
// link is not usable however it validates.
bool R_LinkGLSLShader(shaderProgram_t* shader, const glslProgDef_t& def) {
    shader->program = qgl.CreateProgram();
    if (!shader->program) {
        return false;
    }
    qgl.AttachShader(shader->program, shader->vertexShader);
    qgl.AttachShader(shader->program, shader->fragmentShader);
    BindAttributes(shader->program);
    qgl.LinkProgram(shader->program);
    GLint linked = 0;
    qgl.GetProgramiv(shader->program, GL_LINK_STATUS_ENUM, &linked);
    // The compile logs are read here, before ReleaseShaders deletes the shader objects that hold
    // them. They are printed whether or not the link succeeded, since a shader that compiled may
    // still carry warnings.
    if (cvarSystem && cvarSystem->GetCVarBool("developer")) {
        const std::string vs = ShaderLog(shader->vertexShader);
        const std::string fs = ShaderLog(shader->fragmentShader);
        common->Printf("VS:\n%.*s\n", static_cast<int>(vs.size()), vs.c_str());
        common->Printf("FS:\n%.*s\n", static_cast<int>(fs.size()), fs.c_str());
    }
    if (linked) {
        ReleaseShaders(shader);
        return true;
    }
    const std::string log = ProgramLog(shader->program);
    common->Printf("R_LinkGLSLShader: program failed to link\n");
    common->Printf("R_LinkGLSLShader:\n%.*s\n", static_cast<int>(log.size()), log.c_str());
    // A warning and not an error: the caller still has the built-in sources to fall back on. The
    // full log is printed above, and this line carries just its first line.
    common->Warning("GLSL program \"%s\": glslprogs/%s and glslprogs/%s do not link: %s", def.name, def.vertexFile,
                    def.fragmentFile, FirstLine(log).c_str());
    return false;
}

// The built-in sources; every failure here ends in the engine error with GL's log (on the
// render thread, in false with the record emptied).
bool R_CreateProgram(shaderProgram_t* shader, const glslProgDef_t& def) {
    shader->vertexShader = R_CreateShader(GL_VERTEX_SHADER_ENUM, def.vertexSource);
    shader->fragmentShader = R_CreateShader(GL_FRAGMENT_SHADER_ENUM, def.fragmentSource);
    // R_CreateShader has already reported the failure. On the render thread it returns 0 instead
    // of raising the error, so both stages have been tried by now, and one of them may have to be
    // deleted with the record.
    if (!shader->vertexShader || !shader->fragmentShader) {
        R_FreeGLSLProgram(shader);
        return false;
    }
    shader->program = qgl.CreateProgram();
    if (!shader->program) {
        BuiltInFailed("%s%s::glCreateProgram() error!\n", PREFIX, "R_CreateProgram");
        R_FreeGLSLProgram(shader);
        return false;
    }
    qgl.AttachShader(shader->program, shader->vertexShader);
    qgl.AttachShader(shader->program, shader->fragmentShader);
    BindAttributes(shader->program);
    qgl.LinkProgram(shader->program);
    GLint status = 0;
    qgl.GetProgramiv(shader->program, GL_LINK_STATUS_ENUM, &status);
    if (!status) {
        BuiltInFailed("%s%s::glLinkProgram() -> %s!\n", PREFIX, "R_CreateProgram", ProgramLog(shader->program).c_str());
        R_FreeGLSLProgram(shader);
        return false;
    }
    ReleaseShaders(shader);
    // Validation needs the samplers on their own units: two types sharing unit 0 is invalid.
    R_GetGLSLLocations(shader);
    qgl.ValidateProgram(shader->program);
    qgl.GetProgramiv(shader->program, GL_VALIDATE_STATUS_ENUM, &status);
    if (!status) {
        BuiltInFailed("%s%s::glValidateProgram() -> %s!\n", PREFIX, "R_CreateProgram",
                      ProgramLog(shader->program).c_str());
        R_FreeGLSLProgram(shader);
        return false;
    }
    return true;
}

}  // namespace

// Static storage starts these records zeroed, so the first R_FreeGLSLProgram on one finds no ids
// and deletes nothing. glslProgs holds their addresses: a reload refills the same record, and
// pointers to it stay valid.
shaderProgram_t interactionShader;
shaderProgram_t shadowShader;
shaderProgram_t defaultShader;
shaderProgram_t depthFillShader;
shaderProgram_t depthFillClipShader;
shaderProgram_t cubeMapShader;
shaderProgram_t reflectionCubeMapShader;
shaderProgram_t fogShader;
shaderProgram_t blendLightShader;
shaderProgram_t interactionBlinnPhongShader;
shaderProgram_t diffuseCubeShader;
shaderProgram_t texGenShader;
shaderProgram_t depthShaderPointLight;
shaderProgram_t interactionShadowMappingShaderPointLight;
shaderProgram_t depthShader;
shaderProgram_t interactionShadowMappingShader;
shaderProgram_t depthShaderParallel;
shaderProgram_t interactionShadowMappingShaderParallel;
shaderProgram_t interactionShadowMappingBlinnPhongShaderPointLight;
shaderProgram_t interactionShadowMappingBlinnPhongShader;
shaderProgram_t interactionShadowMappingBlinnPhongShaderParallel;
shaderProgram_t depthShaderCaps;
shaderProgram_t depthShaderParallelCaps;
shaderProgram_t depthShaderPointLightCaps;

// One file stem yields four fields by token pasting and stringizing: zfillClip gives
// builtin_zfillClip_vert, builtin_zfillClip_frag, "zfillClip.vert" and "zfillClip.frag". The stem
// must therefore match the names of the built-in arrays, whereas the program name is free to
// differ, as in "interaction_blinn_phong" with the stem interaction_blinnphong.
#define VX_GLSL_ENTRY(name, record, file) \
    { name, &record, builtin_##file##_vert, builtin_##file##_frag, #file ".vert", #file ".frag" }

// The row number is the index R_LoadGLSLProgram takes. Some rows share a stem, such as "depth" and
// "depth_parallel", yet each has its own record and becomes a separate GL program with its own
// uniform values. The number of rows must equal NUM_GLSL_PROGRAMS: a missing row would be
// zero-filled, and the loops over the table would then follow null pointers.
glslProgDef_t glslProgs[NUM_GLSL_PROGRAMS] = {
    VX_GLSL_ENTRY("interaction", interactionShader, interaction),
    VX_GLSL_ENTRY("shadow", shadowShader, shadow),
    VX_GLSL_ENTRY("default", defaultShader, default),
    VX_GLSL_ENTRY("zfill", depthFillShader, zfill),
    VX_GLSL_ENTRY("zfillClip", depthFillClipShader, zfillClip),
    VX_GLSL_ENTRY("cubemap", cubeMapShader, cubemap),
    VX_GLSL_ENTRY("reflectionCubemap", reflectionCubeMapShader, reflectionCubemap),
    VX_GLSL_ENTRY("fog", fogShader, fog),
    VX_GLSL_ENTRY("blendLight", blendLightShader, blendLight),
    VX_GLSL_ENTRY("interaction_blinn_phong", interactionBlinnPhongShader, interaction_blinnphong),
    VX_GLSL_ENTRY("diffuseCubemap", diffuseCubeShader, diffuseCubemap),
    VX_GLSL_ENTRY("texgen", texGenShader, texgen),
    VX_GLSL_ENTRY("depth_point_light", depthShaderPointLight, depth_point_light),
    VX_GLSL_ENTRY("interaction_point_light_shadow_mapping", interactionShadowMappingShaderPointLight,
                  interaction_point_light_shadow_mapping),
    VX_GLSL_ENTRY("depth", depthShader, depth),
    VX_GLSL_ENTRY("interaction_shadow_mapping", interactionShadowMappingShader, interaction_shadow_mapping),
    VX_GLSL_ENTRY("depth_parallel", depthShaderParallel, depth),
    VX_GLSL_ENTRY("interaction_parallel_shadow_mapping", interactionShadowMappingShaderParallel,
                  interaction_shadow_mapping),
    VX_GLSL_ENTRY("interaction_blinnphong_point_light_shadow_mapping",
                  interactionShadowMappingBlinnPhongShaderPointLight,
                  interaction_blinnphong_point_light_shadow_mapping),
    VX_GLSL_ENTRY("interaction_blinnphong_shadow_mapping", interactionShadowMappingBlinnPhongShader,
                  interaction_blinnphong_shadow_mapping),
    VX_GLSL_ENTRY("interaction_blinnphong_parallel_shadow_mapping", interactionShadowMappingBlinnPhongShaderParallel,
                  interaction_blinnphong_shadow_mapping),
    VX_GLSL_ENTRY("depth_caps", depthShaderCaps, depth_caps),
    VX_GLSL_ENTRY("depth_parallel_caps", depthShaderParallelCaps, depth_caps),
    VX_GLSL_ENTRY("depth_point_light_caps", depthShaderPointLightCaps, depth_point_light_caps),
};

#undef VX_GLSL_ENTRY

// Copies of the console variables in the form the renderer reads. R_GLSL_Init fills all three, and
// R_ApplyLightModelSettings later refreshes those whose variable has changed.
float glslSpecularExponent = 4.0f;
bool glslUsePhong = true;
bool glslUseShadowMapping = true;

vxCVar aos4_r_lightModel("aos4_r_lightModel", "phong", CVF_RENDERER | CVF_ARCHIVE,
                         "[Internal MesaGL Shaders AmigaOS4]: Light model when draw interactions(`phong` - "
                         "Phong(default), `blinn_phong` - Blinn-Phong.)",
                         lightModels, R_LightModelCompletion);
vxCVar aos4_r_specularExponent("aos4_r_specularExponent", "4.0", CVF_RENDERER | CVF_ARCHIVE | CVF_FLOAT,
                               "[Internal MesaGL Shaders AmigaOS4]: Specular exponent in interaction light "
                               "model(default is 4.0.)");
vxCVar aos4_r_shaderProgramDir("aos4_r_shaderProgramDir", "", CVF_SYSTEM | CVF_INIT | CVF_SERVERINFO,
                               "[Internal MesaGL Shaders AmigaOS4]: Special external GLSL shader program directory "
                               "path(default is empty, means using `glslprogs`).");
// Boolean variables get their "0"/"1" completion when they register.
vxCVar SaveColorBuffer("SaveColorBuffer", "0", CVF_BOOL, "");
vxCVar bren_r_shadowMapLightType("bren_r_shadowMapLightType", "0", CVF_RENDERER | CVF_ARCHIVE | CVF_INTEGER,
                                 "[Brenlow]: debug light type. 1: parallel, 2: spot, 4: point");

namespace {

bool UsePhong() {
    const char* model = aos4_r_lightModel.GetString();
    // Phong is the fallback: the match on "blinn_phong" ignores case, and an unknown, empty or
    // null value selects Phong.
    return !(model && strcasecmp(model, "blinn_phong") == 0);
}

float SpecularExponent() {
    const float exponent = aos4_r_specularExponent.GetFloat();
    // Zero and negative exponents are replaced by the default: "-2" gives 4.0, while "0.5" is
    // kept. A NaN fails the comparison too and also ends as 4.0.
    return exponent > 0.0f ? exponent : 4.0f;
}

}  // namespace

// Decides whether the GLSL path may be used and reads the settings; it builds no programs. It must
// run before R_DeferGLSLPrograms, which copies allowGLSLPath into the pending flag.
void R_GLSL_Init() {
    // Switched off first so that the early return below leaves the path disabled, even if an
    // earlier start had enabled it.
    glConfig.allowGLSLPath = false;
    common->Printf("---------- R_GLSL_Init ----------\n");
    if (!glConfig.GLSLAvailable) {
        common->Printf("Not available.\n");
        return;
    }
    glConfig.allowGLSLPath = true;
    common->Printf("Available.\n");
    glslUsePhong = UsePhong();
    glslSpecularExponent = SpecularExponent();
    glslUseShadowMapping = r_useShadowMapping.GetInteger() != 0;
    common->Printf("---------------------------------\n");
}

namespace {

bool programsPending = false;  // deferred at start-up and not linked since
// Set by a load that ended without every program, taken by the choice of back end; the render
// thread links while the game's thread chooses.
std::atomic<bool> linkFailureUnseen{false};
// Asked by another thread while the render thread holds the context, taken by that thread.
std::atomic<bool> reloadHandedOver{false};

}  // namespace

// Marks the whole table as still to be built in the current context. R_LinkPendingGLSLPrograms
// does the building later.
void R_DeferGLSLPrograms() {
    // The records may name programs of a context that is gone.
    for (const glslProgDef_t& def : glslProgs) {
        // Zeroed, not passed to R_FreeGLSLProgram: ids are plain numbers handed out per context,
        // so deleting an old id here could destroy an unrelated object that has the same number in
        // the new context.
        memset(def.program, 0, sizeof(*def.program));
    }
    // Stays false when GLSL is unavailable, so the later link request does nothing.
    programsPending = glConfig.allowGLSLPath;
    linkFailureUnseen = false;
}

// Meant to be called repeatedly: once a load has begun the pending flag is down and the call
// returns at once. If R_ReloadGLSLPrograms hands the work to the render thread instead, the flag
// stays up until that thread starts the load.
void R_LinkPendingGLSLPrograms() {
    if (programsPending && glConfig.allowGLSLPath) {
        R_ReloadGLSLPrograms();
    }
}

// Rebuilds the whole table and sets allowGLSLPath from the outcome; the deferred first load comes
// through here as well. A single program that fails even with its built-in sources turns the path
// off for all of them.
void R_ReloadGLSLPrograms() {
    // GL calls belong to the thread that holds the context.
    if (backEnd.renderThreadRunning && !Sys_IsRenderThread()) {
        // Just a flag, so several requests made before the render thread gets to them result in
        // one reload.
        reloadHandedOver = true;
        return;
    }
    // This load also satisfies a request still waiting. Clearing the flag before the work, not
    // after it, means a request that arrives during the load is kept for another run.
    reloadHandedOver = false;
    common->Printf("----- R_ReloadGLSLPrograms -----\n");
    // Lowered before the load, so a failed attempt is not repeated on each later call of
    // R_LinkPendingGLSLPrograms. A new try takes an explicit reload or a new deferral.
    programsPending = false;
    RB_ForgetShadowMaps();
    // Cleared first: a load abandoned through the error path leaves the path off.
    glConfig.allowGLSLPath = false;
    bool loaded = false;
    try {
        loaded = R_LoadGLSLPrograms();
    } catch (...) {
        // An exception skips the assignments after the try block, so the failure is recorded here
        // before it travels on. allowGLSLPath is already false at this point.
        linkFailureUnseen = true;
        throw;
    }
    if (!loaded) {
        common->Printf("GLSL shaders failed to init.\n");
    }
    glConfig.allowGLSLPath = loaded;
    linkFailureUnseen = !loaded;
    common->Printf("-------------------------------\n");
}

void R_RunHandedOverGLSLReload() {
    // The exchange reads and clears the flag in one step, so a request made by another thread
    // between a separate test and clear cannot be lost.
    if (reloadHandedOver.exchange(false)) {
        R_ReloadGLSLPrograms();
    }
}

// Reports a failed load once: the first call after it returns true and resets the flag, and later
// calls return false until another load fails.
bool R_TakeGLSLLinkFailure() { return linkFailureUnseen.exchange(false); }

void R_GLSL_Shutdown() {
    common->Printf("----- R_GLSL_Shutdown -----\n");
    common->Printf("-------------------------------\n");
}

// Brings the cached settings up to date with the console variables. Each variable is converted
// only when its modified flag is set, and the flag is then cleared so the next call skips it. The
// same helpers as in R_GLSL_Init apply, so invalid values fall back in the same way.
void R_ApplyLightModelSettings() {
    if (aos4_r_lightModel.IsModified()) {
        glslUsePhong = UsePhong();
        aos4_r_lightModel.ClearModified();
    }
    if (aos4_r_specularExponent.IsModified()) {
        glslSpecularExponent = SpecularExponent();
        aos4_r_specularExponent.ClearModified();
    }
    if (r_useShadowMapping.IsModified()) {
        glslUseShadowMapping = r_useShadowMapping.GetInteger() != 0;
        r_useShadowMapping.ClearModified();
    }
}

// Compiles one built-in source and returns the shader id, or 0 after BuiltInFailed has reported
// the problem and returned. The caller owns the shader. The source must be null-terminated,
// because no length is passed to GL.
uint32_t R_CreateShader(uint32_t type, const char* source) {
    const GLuint shader = qgl.CreateShader(type);
    if (!shader) {
        BuiltInFailed("%s%s::glCreateShader(%s) error!\n", PREFIX, "R_CreateShader", ShaderTypeName(type));
        return 0;
    }
    qgl.ShaderSource(shader, 1, &source, nullptr);
    qgl.CompileShader(shader);
    GLint compiled = 0;
    qgl.GetShaderiv(shader, GL_COMPILE_STATUS_ENUM, &compiled);
    if (!compiled) {
        // The log belongs to the shader object, so it is copied before the delete. The delete in
        // turn comes before BuiltInFailed, which may not return and would then leave the object
        // behind.
        const std::string log = ShaderLog(shader);
        qgl.DeleteShader(shader);
        BuiltInFailed("%s%s::glCompileShader(%s) -> %s!\n", PREFIX, "R_CreateShader", ShaderTypeName(type),
                      log.c_str());
        return 0;
    }
    return shader;
}

// Compiles one stage from its file into the record. On a false return the record may already hold
// a shader object, which the caller has to free; failures are printed or warned about but never
// raised, since the built-in sources come next.
bool R_LoadGLSLShader(const char* name, shaderProgram_t* shader, uint32_t type) {
    const std::string path = std::string("glslprogs/") + name;
    // Printed without a line break: the outcome completes the line, either with ": File not found"
    // or with the bare newline further down.
    common->Printf("%s", path.c_str());
    void* buffer = nullptr;
    // A file system that is absent or not yet started counts as a missing file, which sends the
    // program to its built-in sources.
    const bool canRead = fileSystem && fileSystem->IsInitialized();
    const int length = canRead ? fileSystem->ReadFile(path.c_str(), &buffer) : -1;
    if (length < 0 || !buffer) {
        common->Printf(": File not found\n");
        return false;
    }
    // The length bounds the text: a file need not end in a terminator, or may hold one early.
    const std::string text(static_cast<const char*>(buffer), static_cast<size_t>(length));
    // The text has been copied, so the file buffer can go back now and the later returns need not
    // release it.
    fileSystem->FreeFile(buffer);
    const GLuint object = qgl.CreateShader(type);
    if (type == GL_VERTEX_SHADER_ENUM) {
        // Stored in the record before the compile is checked, so that R_FreeGLSLProgram can find
        // and delete the object if the compile fails.
        shader->vertexShader = object;
    } else {
        shader->fragmentShader = object;
    }
    common->Printf("\n");
    if (!object) {
        return false;
    }
    const char* source = text.c_str();
    const GLint sourceLength = static_cast<GLint>(text.size());
    qgl.ShaderSource(object, 1, &source, &sourceLength);
    qgl.CompileShader(object);
    GLint compiled = 0;
    qgl.GetShaderiv(object, GL_COMPILE_STATUS_ENUM, &compiled);
    if (!compiled) {
        common->Warning("%s: %s does not compile: %s", path.c_str(), ShaderTypeName(type),
                        FirstLine(ShaderLog(object)).c_str());
        return false;
    }
    return true;
}

// Builds one program, from its files first and then from the built-in sources; the index must lie
// in 0 to NUM_GLSL_PROGRAMS - 1, as it is not checked. A file program is accepted once it links,
// while a built-in one must also pass validation in R_CreateProgram.
bool R_LoadGLSLProgram(int index) {
    const glslProgDef_t& def = glslProgs[index];
    shaderProgram_t* shader = def.program;
    // A reload replaces the program of this context: the old one goes with its record. The
    // records of a context that is gone were cleared when the new one deferred its programs.
    R_FreeGLSLProgram(shader);
    common->Printf("%sLoad GLSL shader program: %s\n", PREFIX, def.name);
    common->Printf("%s1. Load external shader source: Vertex(%s), Fragment(%s)\n", PREFIX, def.vertexFile,
                   def.fragmentFile);
    // Both stages are loaded before either result is tested, so one run reports the problems of
    // both files.
    const bool vertexOk = R_LoadGLSLShader(def.vertexFile, shader, GL_VERTEX_SHADER_ENUM);
    const bool fragmentOk = R_LoadGLSLShader(def.fragmentFile, shader, GL_FRAGMENT_SHADER_ENUM);
    if (vertexOk && fragmentOk && R_LinkGLSLShader(shader, def)) {
        R_GetGLSLLocations(shader);
        common->Printf("%sLoad external shader program success!\n\n", PREFIX);
        return true;
    }
    common->Printf("%s2. Load internal shader source\n\n", PREFIX);
    // A failed file attempt can leave a compiled stage or an unlinked program in the record.
    // R_CreateProgram overwrites the ids without looking at them, so they are deleted here first.
    R_FreeGLSLProgram(shader);
    return R_CreateProgram(shader, def);
}

bool R_LoadGLSLPrograms() {
    // The GL entry points are function pointers. Testing CreateProgram guards against calling
    // through a null one when the functions were not loaded, and the test on isInitialized keeps
    // GL calls out until the renderer is up.
    if (!glConfig.isInitialized || !glConfig.GLSLAvailable || !qgl.CreateProgram) {
        return false;
    }
    bool all = true;
    for (int i = 0; i < NUM_GLSL_PROGRAMS; i++) {
        // The call stands on the right of &=, so it runs even after an earlier failure: each
        // program gets its attempt and its messages, and one failure still makes the result false.
        all &= R_LoadGLSLProgram(i);
    }
    return all;
}

// Fills the record with the locations of a linked program and points its samplers at their texture
// units. Locations are settled by the link, so this must run again after each one. A name the
// program does not use gets -1: GL ignores uniform writes to -1, while the attribute wrappers test
// for it. No program is current on return, even if one was before.
void R_GetGLSLLocations(shaderProgram_t* shader) {
    const GLuint p = shader->program;
    GL_UseProgram(shader);
    shader->glColor = qgl.GetUniformLocation(p, "u_glColor");
    shader->alphaTest = qgl.GetUniformLocation(p, "u_alphaTest");
    shader->specularExponent = qgl.GetUniformLocation(p, "u_specularExponent");
    shader->modelViewProjectionMatrix = qgl.GetUniformLocation(p, "u_modelViewProjectionMatrix");
    shader->modelMatrix = qgl.GetUniformLocation(p, "u_modelMatrix");
    shader->textureMatrix = qgl.GetUniformLocation(p, "u_textureMatrix");
    shader->modelViewMatrix = qgl.GetUniformLocation(p, "u_modelViewMatrix");
    shader->clipPlane = qgl.GetUniformLocation(p, "u_clipPlane");
    shader->fogMatrix = qgl.GetUniformLocation(p, "u_fogMatrix");
    shader->fogColor = qgl.GetUniformLocation(p, "u_fogColor");
    shader->windowCoords = qgl.GetUniformLocation(p, "u_windowCoords");
    shader->eyeOrigin = qgl.GetUniformLocation(p, "u_eyeOrigin");
    shader->localEyeOrigin = qgl.GetUniformLocation(p, "u_localEyeOrigin");
    shader->lightOrigin = qgl.GetUniformLocation(p, "u_lightOrigin");
    shader->viewOrigin = qgl.GetUniformLocation(p, "u_viewOrigin");
    shader->lightProjectionS = qgl.GetUniformLocation(p, "u_lightProjectionS");
    shader->lightProjectionT = qgl.GetUniformLocation(p, "u_lightProjectionT");
    shader->lightProjectionQ = qgl.GetUniformLocation(p, "u_lightProjectionQ");
    shader->lightFalloff = qgl.GetUniformLocation(p, "u_lightFalloff");
    shader->lightProjectionBounds = qgl.GetUniformLocation(p, "u_lightProjectionBounds");
    shader->gammaBrightness = qgl.GetUniformLocation(p, "u_gammaBrightness");
    shader->bumpMatrixS = qgl.GetUniformLocation(p, "u_bumpMatrixS");
    shader->bumpMatrixT = qgl.GetUniformLocation(p, "u_bumpMatrixT");
    shader->diffuseMatrixS = qgl.GetUniformLocation(p, "u_diffuseMatrixS");
    shader->diffuseMatrixT = qgl.GetUniformLocation(p, "u_diffuseMatrixT");
    shader->specularMatrixS = qgl.GetUniformLocation(p, "u_specularMatrixS");
    shader->specularMatrixT = qgl.GetUniformLocation(p, "u_specularMatrixT");
    shader->colorModulate = qgl.GetUniformLocation(p, "u_colorModulate");
    shader->colorAdd = qgl.GetUniformLocation(p, "u_colorAdd");
    shader->diffuseColor = qgl.GetUniformLocation(p, "u_diffuseColor");
    shader->specularColor = qgl.GetUniformLocation(p, "u_specularColor");
    shader->attr_TexCoord = qgl.GetAttribLocation(p, "attr_TexCoord");
    shader->attr_Tangent = qgl.GetAttribLocation(p, "attr_Tangent");
    shader->attr_Bitangent = qgl.GetAttribLocation(p, "attr_Bitangent");
    shader->attr_Normal = qgl.GetAttribLocation(p, "attr_Normal");
    shader->attr_Vertex = qgl.GetAttribLocation(p, "attr_Vertex");
    shader->attr_Color = qgl.GetAttribLocation(p, "attr_Color");
    shader->nonPowerOfTwo = qgl.GetUniformLocation(p, "u_nonPowerOfTwo");
    // Long enough for the longest name built here, "u_fragmentCubeMap7", which needs 19 bytes with
    // its terminator.
    char name[32];
    for (int i = 0; i < 4; i++) {
        snprintf(name, sizeof(name), "u_vertexParm%d", i);
        shader->vertexParm[i] = qgl.GetAttribLocation(p, name);
    }
    for (int i = 0; i < 8; i++) {
        snprintf(name, sizeof(name), "u_fragmentMap%d", i);
        shader->fragmentMap[i] = qgl.GetUniformLocation(p, name);
        if (shader->fragmentMap[i] != -1) {
            // Sampler i reads texture unit i, so u_fragmentMap3 expects its texture on unit 3.
            // Uniform1i acts on the current program, hence the GL_UseProgram at the top. The value
            // stays with the program object, so drawing code need not set it again.
            qgl.Uniform1i(shader->fragmentMap[i], i);
        }
        snprintf(name, sizeof(name), "u_fragmentCubeMap%d", i);
        shader->fragmentCubeMap[i] = qgl.GetUniformLocation(p, name);
        if (shader->fragmentCubeMap[i] != -1) {
            // Cube samplers count over the same units as the 2D ones. A program that used both
            // u_fragmentMap1 and u_fragmentCubeMap1 would have two sampler types on unit 1, which
            // GL rejects, so a shader must give them different numbers.
            qgl.Uniform1i(shader->fragmentCubeMap[i], i);
        }
    }
    shader->texgenS = qgl.GetUniformLocation(p, "u_texgenS");
    shader->texgenT = qgl.GetUniformLocation(p, "u_texgenT");
    shader->texgenQ = qgl.GetUniformLocation(p, "u_texgenQ");
    shader->alpha = qgl.GetUniformLocation(p, "u_alpha");
    shader->shadowMVPMatrix = qgl.GetUniformLocation(p, "u_shadowMVPMatrix");
    shader->globalLightOrigin = qgl.GetUniformLocation(p, "u_globalLightOrigin");
    shader->shadowBias = qgl.GetUniformLocation(p, "u_bias");
    shader->shadowSampleScale = qgl.GetUniformLocation(p, "u_sampleSize");
    shader->shadowNear = qgl.GetUniformLocation(p, "u_near");
    shader->shadowFar = qgl.GetUniformLocation(p, "u_far");
    GL_CheckErrors();
    GL_UseProgram(nullptr);
}

// Deletes whatever the record owns and empties it; a zeroed or half-built record is fine. It needs
// the context that created the ids. Afterwards the locations read 0, not -1, so the record must
// not be used for drawing until it has been loaded again.
void R_FreeGLSLProgram(shaderProgram_t* shader) {
    // GL_UseProgram compares record addresses, not GL ids. If this record stayed current while a
    // reload gave it a new program, the next GL_UseProgram on it would be skipped and GL would go
    // on using the old program.
    if (glState.currentProgram == shader) {
        GL_UseProgram(nullptr);
    }
    if (shader->program && qgl.IsProgram(shader->program)) {
        qgl.DeleteProgram(shader->program);
    }
    if (shader->vertexShader && qgl.IsShader(shader->vertexShader)) {
        qgl.DeleteShader(shader->vertexShader);
    }
    if (shader->fragmentShader && qgl.IsShader(shader->fragmentShader)) {
        qgl.DeleteShader(shader->fragmentShader);
    }
    memset(shader, 0, sizeof(*shader));
}

// Looks up a record by its table name, with case counting, and returns null for an unknown name. A
// record is returned even if its program has not been built, in which case its program id is 0.
shaderProgram_t* R_FindGLSLProgram(const char* name) {
    for (const glslProgDef_t& def : glslProgs) {
        if (strcmp(def.name, name) == 0) {
            return def.program;
        }
    }
    return nullptr;
}

// ---- wrappers ----

namespace {

// The current program, or null after the message: a call without one is a programming error.
const shaderProgram_t* CurrentProgram(const char* function) {
    const auto* program = static_cast<const shaderProgram_t*>(glState.currentProgram);
    if (!program) {
        common->Printf("%s: no current program object\n", function);
        // The literal is a non-null pointer, so its negation is false and the assert fires
        // whenever it is reached. Builds without asserts go on and return null, and the wrappers
        // then do nothing.
        assert(!"GLSL wrapper called without a current program");
    }
    return program;
}

// The attribute index of the current program, or -1 after the message.
int AttributeIndex(const char* function, glslLocation_t field) {
    const shaderProgram_t* program = CurrentProgram(function);
    if (!program) {
        return -1;
    }
    // The field is a pointer to a member, so one call site works with whichever program is
    // current: the same field is read from that program's own record.
    const int index = program->*field;
    if (index == -1) {
        common->Printf("%s: unbound attribute index\n", function);
        assert(!"GLSL attribute the program does not have");
    }
    return index;
}

}  // namespace

// Makes a record's program current and skips the GL call if it already is; null unbinds. The skip
// relies on glState.currentProgram matching GL, so a program switched directly through
// qgl.UseProgram would leave the two out of step.
void GL_UseProgram(const shaderProgram_t* program) {
    if (glState.currentProgram == program) {
        return;
    }
    qgl.UseProgram(program ? program->program : 0);
    glState.currentProgram = program;
    GL_CheckErrors();
}

// Writes to the current program, so GL_UseProgram must come first. With the specularExponent
// member as field, the value goes to the location stored in that program's record; if the shader
// lacks the uniform the location is -1 and GL drops the write without an error.
void GL_Uniform1f(glslLocation_t field, float value) {
    const shaderProgram_t* program = CurrentProgram("GL_Uniform1f");
    if (program) {
        qgl.Uniform1f(program->*field, value);
        GL_CheckErrors();
    }
}

void GL_Uniform1fv(glslLocation_t field, const float* values) {
    const shaderProgram_t* program = CurrentProgram("GL_Uniform1fv");
    if (program) {
        // The count of 1 means one array element: a single float is read from values, whatever the
        // array behind it holds.
        qgl.Uniform1fv(program->*field, 1, values);
        GL_CheckErrors();
    }
}

void GL_Uniform4fv(glslLocation_t field, const float* values) {
    const shaderProgram_t* program = CurrentProgram("GL_Uniform4fv");
    if (program) {
        // One vec4 is written, so values must point to at least four floats.
        qgl.Uniform4fv(program->*field, 1, values);
        GL_CheckErrors();
    }
}

void GL_UniformMatrix4fv(glslLocation_t field, const float* values) {
    const shaderProgram_t* program = CurrentProgram("GL_UniformMatrix4fv");
    if (program) {
        // GL_FALSE means GL takes the 16 floats as they lie, in column-major order; a row-major
        // matrix has to be transposed by the caller.
        qgl.UniformMatrix4fv(program->*field, 1, GL_FALSE, values);
        GL_CheckErrors();
    }
}

void GL_EnableVertexAttribArray(glslLocation_t field) {
    const int index = AttributeIndex("GL_EnableVertexAttribArray", field);
    // Unlike a uniform location, an attribute index of -1 is not ignored by GL: cast to unsigned
    // it becomes a huge index and raises an error. The call is therefore skipped.
    if (index != -1) {
        qgl.EnableVertexAttribArray(static_cast<GLuint>(index));
        GL_CheckErrors();
    }
}

// Enabled arrays are not part of the program object, so switching programs does not turn them off.
// Because the index is looked up in the current program, the disable should come while a program
// that has the attribute is still current.
void GL_DisableVertexAttribArray(glslLocation_t field) {
    const int index = AttributeIndex("GL_DisableVertexAttribArray", field);
    if (index != -1) {
        qgl.DisableVertexAttribArray(static_cast<GLuint>(index));
        GL_CheckErrors();
    }
}

// Describes where the attribute's data lies. As usual in GL, pointer is a byte offset if a buffer
// is bound to GL_ARRAY_BUFFER at the time of the call and a client memory address otherwise, so
// the buffer must be bound beforehand. A stride of 0 means tightly packed elements.
void GL_VertexAttribPointer(glslLocation_t field, int size, uint32_t type, bool normalized, int stride,
                            const void* pointer) {
    const int index = AttributeIndex("GL_VertexAttribPointer", field);
    if (index != -1) {
        qgl.VertexAttribPointer(static_cast<GLuint>(index), size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                                pointer);
        GL_CheckErrors();
    }
}
