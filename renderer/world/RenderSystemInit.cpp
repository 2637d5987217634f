// Render system start-up and shutdown, the renderer's commands, OpenGL start-up with its
// limits and extension checks, gamma, the GL error report, "vid_restart" and "gfxInfo".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/GLimp.h"
#include "framework/Input.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Cinematic.h"
#include "renderer/Image.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderBackend.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/backend/FrameBuffer.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/Interaction.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/images/MegaTexture.h"
#include "renderer/models/ModelManagerLocal.h"
#include "renderer/shadows/TriSurfLocal.h"
#include "renderer/world/FontExport.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/GuiSurface.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderScreenshot.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderToolCommands.h"
#include "sound/SoundSystem.h"

// Start-up has two stages: Init sets up what needs no context (commands, gui lists, images,
// materials, models), and R_InitOpenGL opens the window, loads the entry points and fills glConfig
// and qgl from the driver. glConfig.isInitialized tells the stages apart, and code that touches
// the context tests it. A full video restart destroys the context and goes through R_InitOpenGL
// again, so what that function sets must bear being set twice. Shutdown takes both stages down,
// the context last.
glconfig_t glConfig;
// The factor for the shader gamma path, worked out at the end of R_ApplyGammaSettings; the
// hardware path leaves it as it is.
float brightnessScale = 1.0f;

// The extension list as one text: GL_EXTENSIONS, or the indexed list joined with blanks when a
// core-profile driver answers null.
static vxStr extensionText;
static bool testAllowCompression = false;

// Read in CheckExtensions alone, so a change takes effect with the next R_InitOpenGL, not at once.
void R_SetTestTextureCompression(bool allow) { testAllowCompression = allow; }

static void R_GfxInfo_f(const vxCmdArgs& args);

static void R_VidRestart_f(const vxCmdArgs& args);
static void R_ListModes_f(const vxCmdArgs&) {
    common->Printf("\n");
    for (const vidmode_t& mode : r_vidModes) {
        common->Printf("%s\n", mode.description);
    }
    common->Printf("\n");
}

// Runs from Init, before there is a context, so a handler that needs one has to test for it
// itself, as R_VidRestart_f does. The two program reload commands are not in this table;
// R_InitOpenGL adds them.
void R_RegisterRenderCommands() {
    struct command_t {
        const char* name;
        cmdHandlerFn handler;
        bool cheat;
        const char* description;
        argCompletionFn completion;
    };
    static const command_t commands[] = {
        {"MakeMegaTexture", vxMegaTexture::MakeMegaTexture_f, true, "processes giant images", nullptr},
        {"sizeUp", R_SizeUp_f, false, "makes the rendered view larger", nullptr},
        {"sizeDown", R_SizeDown_f, false, "makes the rendered view smaller", nullptr},
        {"reloadGuis", R_ReloadGuis_f, false, "reloads guis", nullptr},
        {"listGuis", R_ListGuis_f, false, "lists guis", nullptr},
        {"touchGui", R_TouchGui_f, false, "touches a gui", nullptr},
        {"screenshot", R_Screenshot_f, false, "takes a screenshot", nullptr},
        {"envshot", R_Envshot_f, false, "takes an environment shot", nullptr},
        {"makeAmbientMap", R_MakeAmbientMap_f, true, "makes an ambient map", nullptr},
        {"benchmark", R_Benchmark_f, false, "benchmark", nullptr},
        {"gfxInfo", R_GfxInfo_f, false, "show graphics info", nullptr},
        {"modulateLights", R_ModulateLightsCommand, true, "modifies shader parms on all lights", nullptr},
        {"testImage", R_TestImage_f, true, "displays the given image centered on screen", ArgCompletion_ImageFiles},
        {"testVideo", R_TestVideo_f, true, "displays the given cinematic", ArgCompletion_VideoFiles},
        {"reportSurfaceAreas", R_ReportSurfaceAreas_f, false, "lists all used materials sorted by surface area",
         nullptr},
        {"reportImageDuplication", R_ReportImageDuplication_f, false, "checks all referenced images for duplications",
         nullptr},
        {"regenerateWorld", R_RegenerateWorld_f, false, "regenerates all interactions", nullptr},
        {"showInteractionMemory", R_ShowInteractionMemory_f, false, "shows memory used by interactions", nullptr},
        {"showTriSurfMemory", R_ShowTriSurfMemory_f, false, "shows memory used by triangle surfaces", nullptr},
        {"vid_restart", R_VidRestart_f, false, "restarts renderSystem", nullptr},
        {"listRenderEntityDefs", R_ListRenderEntityDefs_f, false, "lists the entity defs", nullptr},
        {"listRenderLightDefs", R_ListRenderLightDefs_f, false, "lists the light defs", nullptr},
        {"listModes", R_ListModes_f, false, "lists all video modes", nullptr},
        {"reloadSurface", R_ReloadSurface_f, false, "reloads the decl and images for selected surface", nullptr},
    };
    for (const command_t& c : commands) {
        // The cheat column adds CMDF_CHEAT to the flag that marks the command as the renderer's.
        cmdSystem->AddCommand(c.name, c.handler, CMDF_RENDERER | (c.cheat ? CMDF_CHEAT : 0), c.description,
                              c.completion);
    }
    R_RegisterFontCommands();
}

void R_LoadDefaultMaterials() {
    tr.defaultMaterial = declManager->FindMaterial("_default", false);
    // tr.defaultMaterial must not stay null, so a missing declaration ends the start here instead
    // of failing at a later use.
    if (!tr.defaultMaterial) {
        common->FatalError("_default material not found");
    }
    declManager->FindMaterial("_default", false);
    declManager->FindMaterial("lights/defaultPointLight");
    declManager->FindMaterial("lights/defaultProjectedLight");
}

// The order matters: the gui lists and the image manager come before the materials, and the
// default material before the models. No step here may count on a context.
void vxRenderSystemLocal::Init() {
    common->Printf("------- Initializing renderSystem --------\n");
    viewCount = 1;
    ambientLightVector[0] = 0.5f;
    ambientLightVector[1] = 0.115f;
    ambientLightVector[2] = 0.8925f;
    ambientLightVector[3] = 1.0f;
    // The member hides the global of the same name, so the :: is what makes this a copy from one
    // to the other rather than onto itself.
    memcpy(::ambientLightVector, ambientLightVector, sizeof(ambientLightVector));
    backEnd = backEndState_t();
    R_RegisterRenderCommands();
    R_InitTriSurfData();
    guiModel = new vxGuiSurfaceList;
    guiModel->Init();
    guiModel->Clear();
    demoGuiModel = new vxGuiSurfaceList;
    demoGuiModel->Init();
    demoGuiModel->Clear();
    imageManager->Init();
    // The RoQ player's decoding tables, which every video (test videos and material stages) needs.
    vxCinematic::InitCinematic();
    // Without a context this sends no ramp to the hardware; the shader path still gets its
    // brightnessScale.
    R_ApplyGammaSettings();
    R_LoadDefaultMaterials();
    renderModelManager->Init();
    // Surfaces made before the default material existed take it now.
    guiModel->Clear();
    demoGuiModel->Clear();
    savedGLWidth = 0;
    savedGLHeight = 0;
    common->Printf("renderSystem initialized.\n");
    common->Printf("--------------------------------------\n");
}

void vxRenderSystemLocal::Shutdown() {
    common->Printf("vxRenderSystem::Shutdown()\n");
    common->SetRefreshOnPrint(false);
    // The render thread stops before anything is freed, since it works on the frame data, images
    // and vertex cache released below.
    if (multithreadActive) {
        Sys_StopRenderThread();
        common->SetRefreshOnPrint(false);
    }
    // Purging deletes textures, which takes a live context; that is one reason why ShutdownOpenGL
    // comes at the very end.
    if (glConfig.isInitialized) {
        imageManager->PurgeAllImages();
    }
    renderModelManager->Shutdown();
    imageManager->Shutdown();
    vxCinematic::ShutdownCinematic();
    R_ShutdownFrameData();
    // Before the surfaces' memory goes: releasing a block writes through its owner's handle.
    vertexCache.Shutdown();
    R_ShutdownTriSurfData();
    RB_ShutdownDebugTables();
    delete guiModel;
    delete demoGuiModel;
    demoFrame.Shutdown();
    ResetState();
    // This shuts down the vertex cache and the frame data once more, so both have to tolerate a
    // second call.
    ShutdownOpenGL();
}

void vxRenderSystemLocal::BeginLevelLoad() {
    renderModelManager->BeginLevelLoad();
    imageManager->BeginLevelLoad();
}

void vxRenderSystemLocal::EndLevelLoad() {
    renderModelManager->EndLevelLoad();
    imageManager->EndLevelLoad();
}

void vxRenderSystemLocal::PrintMemInfo(memoryReport_t* report) {
    imageManager->PrintMemInfo(report);
    renderModelManager->PrintMemInfo(report);
}

// A plain substring search in extensionText, which ReadExtensionText must have filled. It also
// prints a report line, so some callers ask for a name and drop the answer just to have it listed.
bool R_HasGLExtension(const char* name) {
    const bool found = strstr(extensionText.c_str(), name) != nullptr;
    if (found) {
        common->Printf("...using %s\n", name);
    } else {
        common->Printf("X..%s not found\n", name);
    }
    return found;
}

static void* Entry(const char* name) { return GLimp_ExtensionPointer(name); }

static void ReadExtensionText() {
    const GLubyte* text = qgl.GetString(GL_EXTENSIONS);
    if (text) {
        extensionText = reinterpret_cast<const char*>(text);
    } else {
        // Emptied first, because the loop appends: after a video restart the names of the former
        // context would otherwise stay in the list.
        extensionText = "";
        GLint count = 0;
        qgl.GetIntegerv(0x821D /* GL_NUM_EXTENSIONS */, &count);
        // A driver without glGetStringi ends the loop at once and leaves the list empty, so each
        // extension then counts as missing.
        for (GLint i = 0; i < count && qgl.GetStringi; i++) {
            const GLubyte* ext = qgl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (ext) {
                extensionText += reinterpret_cast<const char*>(ext);
                extensionText += " ";
            }
        }
    }
    // This points into extensionText's own buffer and has to be set again whenever that text
    // changes.
    glConfig.extensions_string = extensionText.c_str();
}

// Caps the driver's count at 8: 32 becomes 8, and 4 stays 4.
static int ClampUnits(GLint units) { return units > 8 ? 8 : units; }

// The capability flags come from the extension search and the context's version.
static void CheckExtensions() {
    const float version = glConfig.glVersion;
    // Clears ten pointers in a row, as many as this function fetches through Entry, so that none
    // from an earlier context survives. It relies on the layout of qgl: the optional entries must
    // stay together, with activeTextureARB first.
    memset(&qgl.activeTextureARB, 0, sizeof(void*) * 10);

    if (R_HasGLExtension("GL_ARB_multitexture")) {
        glConfig.multitextureAvailable = true;
        GLint units = 0;
        qgl.GetIntegerv(0x84E2 /* GL_MAX_TEXTURE_UNITS_ARB */, &units);
        // Replaces the count that R_InitOpenGL took from the image unit limit; without the
        // extension that earlier count stands.
        glConfig.maxTextureUnits = ClampUnits(units);
        // With a single unit there is nothing to combine, so the extension alone does not set the
        // flag.
        if (glConfig.maxTextureUnits < 2) {
            glConfig.multitextureAvailable = false;
        }
        GLint coords = 0, imageUnits = 0;
        qgl.GetIntegerv(0x8871 /* GL_MAX_TEXTURE_COORDS_ARB */, &coords);
        qgl.GetIntegerv(0x8872 /* GL_MAX_TEXTURE_IMAGE_UNITS_ARB */, &imageUnits);
        glConfig.maxTextureCoords = coords;
        glConfig.maxTextureImageUnits = imageUnits;
        qgl.activeTextureARB = Entry("glActiveTextureARB");
    } else {
        glConfig.multitextureAvailable = false;
    }
    // The extension is asked for first, so its report line appears even where the version alone
    // would settle the answer. The other tests of this form keep the same order.
    glConfig.textureEnvCombineAvailable = R_HasGLExtension("GL_ARB_texture_env_combine") || version >= 1.3f;
    glConfig.cubeMapAvailable = R_HasGLExtension("GL_ARB_texture_cube_map") || version >= 1.3f;
    // Asked for the report alone; the flag stays false whatever the driver answers.
    R_HasGLExtension("GL_ARB_texture_env_dot3");
    glConfig.envDot3Available = false;
    glConfig.textureEnvAddAvailable = R_HasGLExtension("GL_ARB_texture_env_add") || version >= 1.3f;
    glConfig.textureNonPowerOfTwoAvailable = R_HasGLExtension("GL_ARB_texture_non_power_of_two") || version >= 2.0f;
    glConfig.textureCompressionAvailable = false;
    // Both extensions are required, and the second is neither searched for nor reported when the
    // first is missing.
    if (R_HasGLExtension("GL_ARB_texture_compression") && R_HasGLExtension("GL_EXT_texture_compression_s3tc")) {
        qgl.compressedTexImage2DARB = Entry("glCompressedTexImage2DARB");
        qgl.getCompressedTexImageARB = Entry("glGetCompressedTexImageARB");
        // Off in play; tests reach the compressed paths through their own switch.
        glConfig.textureCompressionAvailable =
            testAllowCompression && qgl.compressedTexImage2DARB && qgl.getCompressedTexImageARB;
    }
    if (R_HasGLExtension("GL_EXT_texture_filter_anisotropic")) {
        glConfig.anisotropicAvailable = true;
        qgl.GetFloatv(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT */, &glConfig.maxTextureAnisotropy);
        common->Printf("   maxTextureAnisotropy: %f\n", glConfig.maxTextureAnisotropy);
    } else {
        glConfig.anisotropicAvailable = false;
        // A maximum of 1 means no anisotropy, so code that clamps to this value needs no special
        // case.
        glConfig.maxTextureAnisotropy = 1.0f;
    }
    if (version < 1.4f) {
        R_HasGLExtension("GL_EXT_texture_lod");
    }
    common->Printf("...using %s\n", "GL_1.4_texture_lod_bias");
    glConfig.textureLODBiasAvailable = true;
    R_HasGLExtension("GL_EXT_shared_texture_palette");
    glConfig.sharedTexturePaletteAvailable = false;
    glConfig.texture3DAvailable = R_HasGLExtension("GL_EXT_texture3D") || version >= 1.2f;
    if (glConfig.texture3DAvailable) {
        qgl.texImage3D = Entry("glTexImage3D");
        // A version or an extension name is just a promise: the flag is withdrawn when the driver
        // gives no entry point. Vertex buffers and the depth bounds test below are handled the
        // same way.
        glConfig.texture3DAvailable = qgl.texImage3D != nullptr;
    }
    // Picks the wrapping stencil operations where the extension offers them and the plain ones
    // otherwise. Code that counts in the stencil buffer takes them from tr rather than naming its
    // own.
    if (R_HasGLExtension("GL_EXT_stencil_wrap")) {
        tr.stencilIncr = 0x8507;
        tr.stencilDecr = 0x8508;
    } else {
        tr.stencilIncr = 0x1E02;
        tr.stencilDecr = 0x1E03;
    }
    const bool twoSideExt = R_HasGLExtension("GL_EXT_stencil_two_side");
    if (twoSideExt) {
        qgl.activeStencilFaceEXT = Entry("glActiveStencilFaceEXT");
    }
    if (version >= 2.0f) {
        common->Printf("... got GL2.0+ glStencilOpSeparate()\n");
        qgl.stencilOpSeparate = Entry("glStencilOpSeparate");
    } else {
        common->Printf("... don't have GL2.0+ glStencilOpSeparate()\n");
    }
    // Either route is enough: the extension with its face selector, or the separate call fetched
    // from GL 2.0 on.
    glConfig.twoSidedStencilAvailable = (twoSideExt && qgl.activeStencilFaceEXT) || qgl.stencilOpSeparate != nullptr;
    glConfig.ARBVertexBufferObjectAvailable = R_HasGLExtension("GL_ARB_vertex_buffer_object") || version >= 1.5f;
    if (glConfig.ARBVertexBufferObjectAvailable) {
        qgl.bindBufferARB = Entry("glBindBufferARB");
        glConfig.ARBVertexBufferObjectAvailable = qgl.bindBufferARB != nullptr;
    }
    glConfig.ARBVertexProgramAvailable = R_HasGLExtension("GL_ARB_vertex_program");
    glConfig.ARBFragmentProgramAvailable = R_HasGLExtension("GL_ARB_fragment_program");
    // Vertex and fragment programs share these two entry points, so a missing one takes both flags
    // down, whichever extension was found.
    if (glConfig.ARBVertexProgramAvailable || glConfig.ARBFragmentProgramAvailable) {
        if (glConfig.ARBFragmentProgramAvailable) {
            printf("ARBFragmentProgram is Available now! for MesaGL and arb2\n");
        }
        qgl.programStringARB = Entry("glProgramStringARB");
        qgl.bindProgramARB = Entry("glBindProgramARB");
        if (!qgl.programStringARB || !qgl.bindProgramARB) {
            glConfig.ARBVertexProgramAvailable = glConfig.ARBFragmentProgramAvailable = false;
        }
    }
    // The functions are loaded only once the extension is found, and the flag needs both to
    // succeed.
    glConfig.GLSLAvailable = R_HasGLExtension("GL_ARB_shading_language_100") && R_LoadGLSLFunctions();
    // The pointer is no proof: some drivers hand one out for an extension they lack.
    glConfig.depthBoundsTestAvailable = R_HasGLExtension("EXT_depth_bounds_test");
    if (glConfig.depthBoundsTestAvailable) {
        qgl.depthBoundsEXT = Entry("glDepthBoundsEXT");
        glConfig.depthBoundsTestAvailable = qgl.depthBoundsEXT != nullptr;
    }
    // Frame-buffer objects are core from GL 3.0; not a line of the report.
    glConfig.framebufferObjectAvailable =
        (version >= 3.0f || strstr(extensionText.c_str(), "_framebuffer_object")) && R_LoadFramebufferFunctions();
    // Sync objects bound the frames queued in the driver; without them nothing waits.
    if (version < 3.2f && !R_HasGLExtension("GL_ARB_sync")) {
        // Null pointers mark sync as absent; after a restart, pointers from the former context
        // could otherwise remain.
        qgl.FenceSync = nullptr;
        qgl.ClientWaitSync = nullptr;
        qgl.DeleteSync = nullptr;
    } else {
        R_LoadSyncFunctions();
    }
}

// Brightness and gamma go one of two ways: into a 256-entry hardware ramp, or, with
// r_gammaInShader set, into a scale for the shaders. The ramp branch returns early and the other
// sends no ramp, so one call serves one path.
void R_ApplyGammaSettings() {
    const float b = r_brightness.GetFloat();
    const float g = r_gamma.GetFloat();
    if (!r_gammaInShader.GetBool()) {
        uint16_t ramp[256];
        const float k = 1.0f / 255.0f;
        for (int j = 0; j < 256; j++) {
            // Brightness is applied before gamma and cut off at 255: with a brightness of 1.5,
            // step 100 becomes 150, and steps from 170 up are all 255.
            int v = static_cast<int>(j * b);
            if (v > 255) {
                v = 255;
            }
            int entry;
            if (g == 1.0f) {
                // Repeats the byte in both halves, so that 255 reaches the full 65535 and 100
                // becomes 25700, without a call to pow.
                entry = (v * 256) | v;
            } else {
                // Gamma above 1 lifts the middle tones: with a gamma of 2, step 100 becomes 41040,
                // against 25700 for a gamma of 1. The ends, 0 and 255, stay where they are.
                entry = static_cast<int>(65535.0 * pow(v * k, 1.0 / g) + 0.5);
            }
            // Keeps the entry within 16 bits before the cast, which would otherwise wrap around; a
            // negative brightness ends at 0 here when gamma is 1.
            ramp[j] = static_cast<uint16_t>(entry < 0 ? 0 : (entry > 65535 ? 65535 : entry));
        }
        if (glConfig.isInitialized) {
            GLimp_SetGamma(ramp, ramp, ramp);
        }
        return;
    }
    // Brightness below 1 does not darken on this path. Above 1 the scale climbs twice as fast: 1
    // gives 1, 1.5 gives 2 and 2 gives 3, with no jump at 1.
    brightnessScale = b < 1.0f ? 1.0f : 2.0f * b - 1.0f;
}

void GL_CheckErrors() {
    if (r_ignoreGLErrors.GetBool()) {
        return;
    }
    // glGetError hands out one error per call, so the loop drains the queue until it reads 0. The
    // limit of ten stops it when the driver goes on reporting errors without end.
    for (int i = 0; i < 10; i++) {
        const GLenum err = qgl.GetError();
        if (err == 0) {
            return;
        }
        const char* name;
        // Declared outside the switch because name may point into it until the Printf below.
        char number[32];
        switch (err) {
            case 0x500: name = "GL_INVALID_ENUM"; break;
            case 0x501: name = "GL_INVALID_VALUE"; break;
            case 0x502: name = "GL_INVALID_OPERATION"; break;
            case 0x503: name = "GL_STACK_OVERFLOW"; break;
            case 0x504: name = "GL_STACK_UNDERFLOW"; break;
            case 0x505: name = "GL_OUT_OF_MEMORY"; break;
            default:
                snprintf(number, sizeof(number), "%i", static_cast<int>(err));
                name = number;
                break;
        }
        common->Printf("GL_CheckErrors: %s\n", name);
    }
}

namespace {

// The custom size last opened, or the variables' defaults before any.
int lastGoodCustomWidth = 720;
int lastGoodCustomHeight = 486;

// A custom size below the smallest mode would make a window of no pixels (and a configuration
// that keeps it for every later start): it is refused and the last good one put back.
void KeepCustomSizeUsable() {
    const int width = r_customWidth.GetInteger();
    const int height = r_customHeight.GetInteger();
    // Relies on the first entry of r_vidModes being the smallest mode in both directions.
    const int minWidth = r_vidModes[0].width;
    const int minHeight = r_vidModes[0].height;
    if (width >= minWidth && height >= minHeight) {
        return;
    }
    common->Warning("r_customWidth %d x r_customHeight %d is below the smallest mode, %d x %d: keeping %d x %d", width,
                    height, minWidth, minHeight, lastGoodCustomWidth, lastGoodCustomHeight);
    // Both values go back even if just one was too small, so the pair stays a size that goes
    // together.
    r_customWidth.SetInteger(lastGoodCustomWidth);
    r_customHeight.SetInteger(lastGoodCustomHeight);
}

bool OpenWindowOfMode(int multiSamples) {
    // The present size goes in, and whatever R_GetModeInfo leaves in the two variables is the size
    // asked for.
    int width = glConfig.vidWidth;
    int height = glConfig.vidHeight;
    // Mode -1 stands for the custom size. It has to be checked before R_GetModeInfo is called, so
    // that the size used is the corrected one.
    if (r_mode.GetInteger() == -1) {
        KeepCustomSizeUsable();
    }
    R_GetModeInfo(width, height, r_mode.GetInteger());
    glimpParms_t parms;
    parms.width = width;
    parms.height = height;
    parms.fullScreen = r_fullscreen.GetBool();
    parms.stereo = false;
    parms.displayHz = r_displayRefresh.GetInteger();
    parms.multiSamples = multiSamples;
    if (!GLimp_Init(parms)) {
        return false;
    }
    // Remembered only after the window has opened, so a size the host refused cannot become the
    // one that KeepCustomSizeUsable puts back.
    if (r_mode.GetInteger() == -1) {
        lastGoodCustomWidth = width;
        lastGoodCustomHeight = height;
    }
    return true;
}

}  // namespace

// The window as asked; then, when the host refuses the multisample count, the same size
// without it; only then the safe mode.
static bool CreateWindow() {
    const int multiSamples = r_multiSamples.GetInteger();
    if (OpenWindowOfMode(multiSamples)) {
        return true;
    }
    if (multiSamples > 0 && OpenWindowOfMode(0)) {
        common->Warning("r_multiSamples %d was refused: the window has none", multiSamples);
        // Stored, so that the next restart does not ask for the refused count again and fail its
        // first attempt.
        r_multiSamples.SetInteger(0);
        return true;
    }
    // OpenWindowOfMode reads these variables, so the safe mode has to be written into them to be
    // tried. They keep these values afterwards, even if this last attempt fails too.
    r_mode.SetInteger(3);
    r_fullscreen.SetInteger(0);
    r_displayRefresh.SetInteger(0);
    r_multiSamples.SetInteger(0);
    return OpenWindowOfMode(0);
}

// Each step rests on the one before: window, core functions, driver strings, extensions, programs,
// then the choice of back end and the frame data. It must not be called with a context up, which
// is fatal; InitOpenGL and the video restart see to that beforehand.
void R_InitOpenGL() {
    common->Printf("----- Initializing OpenGL -----\n");
    if (glConfig.isInitialized) {
        common->FatalError("R_InitOpenGL called while active");
    }
    tr.viewportOffset[0] = tr.viewportOffset[1] = 0;
    // The sorted list outlives a restart, so it is built on the first pass and found filled on
    // later ones.
    if (!sortedModes[0].mode) {
        R_SortModes();
    }
    if (!CreateWindow()) {
        common->FatalError("Unable to initialize OpenGL");
    }
    Sys_SetInput();
    // The sound hardware needs the window.
    soundSystem->InitHW();
    // Entry points are asked for once the window exists, as they belong to its context; the first
    // qgl call comes right after this.
    if (!R_LoadCoreGLFunctions()) {
        common->FatalError("Unable to initialize OpenGL");
    }
    glConfig.renderer_string = reinterpret_cast<const char*>(qgl.GetString(GL_RENDERER));
    glConfig.vendor_string = reinterpret_cast<const char*>(qgl.GetString(GL_VENDOR));
    glConfig.version_string = reinterpret_cast<const char*>(qgl.GetString(GL_VERSION));
    ReadExtensionText();
    GLint size = 0;
    qgl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // A driver that answers nothing useful is taken to handle 256 texels a side.
    glConfig.maxTextureSize = size <= 0 ? 256 : size;
    GLint units = 0;
    // The same limit that CheckExtensions reads as the image unit count. It serves as the unit
    // count for drivers without the multitexture extension.
    qgl.GetIntegerv(0x8872, &units);
    glConfig.maxTextureUnits = ClampUnits(units);
    // Set before the remaining steps because helpers test it: R_ApplyGammaSettings at the end
    // would send no ramp without it.
    glConfig.isInitialized = true;
    common->Printf("OpenGL vendor: %s\n", glConfig.vendor_string);
    common->Printf("OpenGL renderer: %s\n", glConfig.renderer_string);
    common->Printf("OpenGL version: %s\n", glConfig.version_string);
    // atof reads the leading number and stops at the second dot, so "4.6.0" gives 4.6.
    // CheckExtensions compares against it, so it has to be set first.
    glConfig.glVersion = static_cast<float>(atof(glConfig.version_string));
    CheckExtensions();
    // The filter state the image manager took before any context clamped the anisotropy to
    // no maximum at all; the first start's preset would keep that until it changed again.
    imageManager->ChangeTextureFilter();
    // A full "vid_restart" comes through here again: replace, do not redefine.
    cmdSystem->RemoveCommand("reloadARBprograms");
    cmdSystem->RemoveCommand("reloadGLSLprograms");
    R_ARB2_Init();
    cmdSystem->AddCommand(
        "reloadARBprograms", [](const vxCmdArgs&) { R_ReloadARBPrograms(); }, CMDF_RENDERER, "reloads ARB programs");
    R_ReloadARBPrograms();
    R_InitFramebuffers();
    GL_LoadStateFunctions();
    // Before the back end is chosen: "best" takes the GLSL path only once its programs linked,
    // which the choice does when it may take it.
    R_GLSL_Init();
    cmdSystem->AddCommand(
        "reloadGLSLprograms", [](const vxCmdArgs&) { R_ReloadGLSLPrograms(); }, CMDF_RENDERER, "reloads GLSL programs");
    R_DeferGLSLPrograms();
    // Flags the variable as changed, so that the back end is chosen anew for this context even if
    // the setting is the same as before.
    r_renderer.SetModified();
    tr.SetBackEndRenderer();
    R_InitFrameData();
    vertexCache.Init();
    if (multithreadActive) {
        // Both list indexes start out with their uploads and releases done once.
        for (int i = vertexCache.NextListIndex(); i <= 1; i++) {
            vertexCache.BeginBackEndFrame(i);
            vertexCache.EndBackEndFrame(i);
            vertexCache.EndFrame();
        }
        common->Printf("Multi-threading is actived\n");
    }
    // The setting in force is dealt with right here, so its change mark is dropped.
    r_gammaInShader.ClearModified();
    if (!r_gammaInShader.GetBool()) {
        common->Printf(
            "Will apply r_gamma and r_brightness in hardware (possibly on all screens; r_gammaInShader 0)\n");
        // The ramp goes to the window system, so a newly opened window needs it sent again.
        R_ApplyGammaSettings();
    } else {
        common->Printf("Will apply r_gamma and r_brightness in shaders (r_gammaInShader 1)\n");
    }
}

void vxRenderSystemLocal::InitOpenGL() {
    // R_InitOpenGL treats a second start as fatal, so a repeated call ends here quietly.
    if (glConfig.isInitialized) {
        return;
    }
    // Without any video the engine runs windowless, as the platform layer allows.
    if (!sdlVideoAvailable) {
        common->Warning("no video: the renderer stays down");
        return;
    }
    R_InitOpenGL();
    const GLenum err = qgl.GetError();
    if (err != 0) {
        common->Printf("glGetError() = 0x%x\n", err);
    }
}

// May run with no context up: the first four calls are made regardless, while the steps that need
// the window are guarded. The fence, buffers and programs go before GLimp_Shutdown, which takes
// the context they live in.
void vxRenderSystemLocal::ShutdownOpenGL() {
    RB_ReleaseFrameFence();
    vertexCache.Shutdown();
    R_ShutdownFrameData();
    R_ShutdownFramebuffers();
    if (glConfig.isInitialized) {
        R_GLSL_Shutdown();
        Sys_ShutdownInput();
        GLimp_Shutdown();
    }
    glConfig.isInitialized = false;
}

// The full form replaces window and context; "partial" keeps both and activates the context again.
// Either way the cached geometry is dropped first and the world's derived data rebuilt at the end.
// It expects a running context, which R_VidRestart_f checks.
static void R_RestartVideo(const vxCmdArgs& args) {
    bool partial = false;
    bool windowed = false;
    // Argument 0 is the command's own name. The words may come in any order and in either case,
    // and unknown ones are ignored.
    for (int i = 1; i < args.Argc(); i++) {
        if (vxStr::CompareNoCase(args.Argv(i), "partial") == 0) {
            partial = true;
        } else if (vxStr::CompareNoCase(args.Argv(i), "windowed") == 0) {
            windowed = true;
        }
    }
    GLimp_GrabInput(0);
    // The thread must be idle before the caches and frame data it draws from are freed.
    if (multithreadActive) {
        Sys_StopRenderThread();
        common->SetRefreshOnPrint(false);
    }
    // What the worlds derived (interactions, shadow volumes) holds vertex-cache blocks; it is
    // made again below, with the blocks the new context needs.
    renderModelManager->FreeModelVertexCaches();
    R_FreeAllDerivedData();
    R_ToggleFrameData();
    R_ToggleFrameData();
    vertexCache.PurgeAll();
    if (!partial) {
        // Sound goes down before the window it depends on, and R_InitOpenGL brings it up again
        // after the new window has opened.
        soundSystem->ShutdownHW();
        Sys_ShutdownInput();
        // Textures, programs and the fence are released while their context still exists; after
        // GLimp_Shutdown there would be nothing to delete them from.
        imageManager->PurgeAllImages();
        R_GLSL_Shutdown();
        RB_ReleaseFrameFence();
        GLimp_Shutdown();
        // Has to be cleared by hand, or R_InitOpenGL would stop with its fatal error.
        glConfig.isInitialized = false;
        // The player's setting is kept aside: "windowed" applies to this one start, and the
        // variable gets its former value back once the window is open.
        const bool fullscreen = r_fullscreen.GetBool();
        if (windowed) {
            r_fullscreen.SetBool(false);
        }
        R_InitOpenGL();
        r_fullscreen.SetBool(fullscreen);
        // The shadow maps kept from frame to frame went with their textures.
        RB_ForgetShadowMaps();
        // The purge above emptied the images, so they are loaded again into the new context before
        // anything is drawn.
        R_ReloadAllImages();
    } else {
        glimpParms_t parms;
        // The size comes from the open window, not from r_mode, so a changed mode needs the full
        // form.
        parms.width = glConfig.vidWidth;
        parms.height = glConfig.vidHeight;
        parms.fullScreen = windowed ? false : r_fullscreen.GetBool();
        parms.stereo = false;
        parms.displayHz = r_displayRefresh.GetInteger();
        parms.multiSamples = r_multiSamples.GetInteger();
        GLimp_ActivateContextStub(parms);
    }
    // The last view belongs to the time before the restart, so it is dropped and the count moves
    // on.
    tr.viewDef = nullptr;
    tr.viewCount++;
    // Rebuilds the interactions that R_FreeAllDerivedData threw away, now with vertex-cache blocks
    // of the current context.
    R_RegenerateWorld_f(vxCmdArgs());
    const GLenum err = qgl.GetError();
    if (err != 0) {
        common->Printf("glGetError() = 0x%x\n", err);
    }
    soundSystem->SetMute(false);
}

static void R_VidRestart_f(const vxCmdArgs& args) {
    if (!glConfig.isInitialized) {
        return;
    }
    R_RestartVideo(args);
}

// Prints what start-up stored in glConfig together with the present variables and asks the driver
// nothing, so the limits shown are the clamped ones the renderer works with.
static void R_GfxInfo_f(const vxCmdArgs&) {
    common->Printf("\nGL_VENDOR: %s\n", glConfig.vendor_string);
    common->Printf("GL_RENDERER: %s\n", glConfig.renderer_string);
    common->Printf("GL_VERSION: %s\n", glConfig.version_string);
    common->Printf("GL_EXTENSIONS: %s\n", glConfig.extensions_string);
    common->Printf("GL_MAX_TEXTURE_SIZE: %d\n", glConfig.maxTextureSize);
    common->Printf("GL_MAX_TEXTURE_UNITS_ARB: %d\n", glConfig.maxTextureUnits);
    common->Printf("GL_MAX_TEXTURE_COORDS_ARB: %d\n", glConfig.maxTextureCoords);
    common->Printf("GL_MAX_TEXTURE_IMAGE_UNITS_ARB: %d\n", glConfig.maxTextureImageUnits);
    common->Printf("\nPIXELFORMAT: color(%d-bits) Z(%d-bit) stencil(%d-bits)\n", glConfig.colorBits, glConfig.depthBits,
                   glConfig.stencilBits);
    common->Printf("MODE: %d, %d x %d %s hz:", r_mode.GetInteger(), glConfig.vidWidth, glConfig.vidHeight,
                   r_fullscreen.GetBool() ? "fullscreen" : "windowed");
    // A frequency of 0 means that it is not known.
    if (glConfig.displayFrequency) {
        common->Printf("%d\n", glConfig.displayFrequency);
    } else {
        common->Printf("N/A\n");
    }
    common->Printf("CPU: %s\n", Sys_GetProcessorString());
    common->Printf("ARB path ENABLED%s\n", tr.backEndRenderer == BE_ARB ? " (ACTIVE)" : "");
    // One line covers the newer paths: the GLSL line appears when that back end is chosen, and
    // otherwise the ARB2 line tells whether that path is allowed and whether it is active.
    if (tr.backEndRenderer == BE_GLSL) {
        if (glConfig.allowGLSLPath) {
            common->Printf("GLSL path ENABLED%s\n", " (ACTIVE)");
        } else {
            common->Printf("GLSL path DISABLED\n");
        }
    } else if (glConfig.allowARB2Path) {
        common->Printf("ARB2 path ENABLED%s\n", tr.backEndRenderer == BE_ARB2 ? " (ACTIVE)" : "");
    } else {
        common->Printf("ARB2 path DISABLED\n");
    }
    common->Printf(r_finish.GetBool() ? "Forcing glFinish\n" : "glFinish not forced\n");
    // Use takes both the variable and the driver, so the report tells a feature switched off from
    // one the driver lacks.
    if (r_useTwoSidedStencil.GetBool() && glConfig.twoSidedStencilAvailable) {
        common->Printf("Using two sided stencil\n");
    } else if (glConfig.twoSidedStencilAvailable) {
        common->Printf("Two sided stencil available but disabled\n");
    } else {
        common->Printf("Two sided stencil not available\n");
    }
    common->Printf(vertexCache.IsFast() ? "Vertex cache is FAST\n" : "Vertex cache is SLOW\n");
    // A negative interval leaves the choice to the driver, while 0 counts as forced.
    if (r_swapInterval.GetInteger() >= 0) {
        common->Printf("Forcing swapInterval %i\n", r_swapInterval.GetInteger());
    } else {
        common->Printf("swapInterval not forced\n");
    }
}
