// The converters' shared operations: which files each command completes, and animation names.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "renderer/models/ModelBuildConvert.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Stands in for the command system while a completion function runs and keeps the folder, strip
// flag and extensions it was handed, so a test can compare them afterwards.
class vxCompletionRecorder : public vxCmdSystemDouble {
public:
    std::string folder;
    // Starts at -1 so that a completion function which never reaches the recorder fails the check
    // for 0.
    int stripFolder = -1;
    std::vector<std::string> extensions;

    void ArgCompletion_FolderExtension(const vxCmdArgs&, void (*)(const char*), const char* f, int strip,
                                       ...) override {
        folder = f;
        stripFolder = strip;
        // One recorder serves every case, so the previous command's extensions must go first.
        extensions.clear();
        va_list args;
        va_start(args, strip);
        // The variable arguments carry no count. The loop ends only at a null pointer, so a caller
        // must pass one last.
        while (const char* extension = va_arg(args, const char*)) {
            extensions.push_back(extension);
        }
        va_end(args);
    }
};

void Ignore(const char*) {}

}  // namespace

TEST(ModelBuildConvert, CompletionOffersEachCommandsExtensions) {
    vxCompletionRecorder recorder;
    vxScopedGlobal<vxCmdSystem> installed(cmdSystem, &recorder);
    struct completionCase_t {
        void (*complete)(const vxCmdArgs&, void (*)(const char*));
        std::vector<std::string> extensions;
    };
    const completionCase_t cases[] = {
        {ArgCompletion_Md5Mesh, {".md5mesh"}},   {ArgCompletion_Md5MeshAnim, {".md5mesh", ".md5anim"}},
        {ArgCompletion_Psk, {".psk"}},           {ArgCompletion_PskPsa, {".psk", ".psa"}},
        {ArgCompletion_Iqm, {".iqm"}},           {ArgCompletion_Smd, {".smd"}},
        {ArgCompletion_Gltf, {".gltf", ".glb"}},
    };
    vxCmdArgs args;
    for (const completionCase_t& c : cases) {
        c.complete(args, Ignore);
        // Whole vectors are compared, so order counts: .md5mesh has to come before .md5anim.
        EXPECT_EQ(recorder.extensions, c.extensions);
        EXPECT_EQ(recorder.folder, "");
        EXPECT_EQ(recorder.stripFolder, 0);
    }
}

TEST(ModelBuildConvert, AnimationFileNames) {
    struct nameCase_t {
        const char* source;
        const char* folder;
        const char* expected;
    };
    // A given folder replaces the source's directory, while null and empty both keep it. "out/"
    // must not produce a doubled slash, and "walk", which has no extension to replace, still gains
    // .md5anim.
    const nameCase_t cases[] = {
        {"models/run.psa", "md5convert/anims", "md5convert/anims/run.md5anim"},
        {"models/run.psa", nullptr, "models/run.md5anim"},
        {"models/run.psa", "", "models/run.md5anim"},
        {"walk", "out/", "out/walk.md5anim"},
    };
    for (const nameCase_t& c : cases) {
        vxStr out;
        MakeMd5AnimFileName(out, c.source, c.folder);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}
