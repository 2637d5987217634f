// "compressDemo": a render demo's decoded stream written again into a demo made with another
// compression scheme; the demo container reads the old scheme and writes the new one itself.
#include <cstdlib>
#include <memory>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/DemoFile.h"
#include "framework/files/FileSystem.h"
#include "session/SessionLocal.h"

static const int COPY_BLOCK_BYTES = 65535;

// Restores the demo container's two settings on every way out.
class vxDemoSettingsGuard {
public:
    vxDemoSettingsGuard()
        : compress(cvarSystem->GetCVarInteger("com_compressDemos")),
          preload(cvarSystem->GetCVarBool("com_preloadDemos")) {}
    ~vxDemoSettingsGuard() {
        cvarSystem->SetCVarInteger("com_compressDemos", compress);
        cvarSystem->SetCVarBool("com_preloadDemos", preload);
    }

private:
    int compress;
    bool preload;
};

void vxSessionLocal::CompressDemo(const char* scheme, const char* demoName) {
    vxStr inName = "demos/";
    inName += demoName;
    inName.DefaultFileExtension(".demo");
    vxStr outName = inName;
    outName.StripFileExtension();
    outName += "_compressed.demo";

    const vxDemoSettingsGuard settings;
    cvarSystem->SetCVarBool("com_preloadDemos", false);
    cvarSystem->SetCVarInteger("com_compressDemos", atoi(scheme));

    std::unique_ptr<vxDemoFile> in(new vxDemoFile);
    if (!in->OpenForReading(inName.c_str())) {
        common->Printf("Could not open %s for reading\n", inName.c_str());
        return;
    }
    std::unique_ptr<vxDemoFile> out(new vxDemoFile);
    if (!out->OpenForWriting(outName.c_str())) {
        common->Printf("Could not open %s for writing\n", outName.c_str());
        in->Close();
        return;
    }
    common->SetRefreshOnPrint(true);
    common->Printf("Compressing %s to %s...\n", inName.c_str(), outName.c_str());
    std::unique_ptr<char[]> block(new char[COPY_BLOCK_BYTES]);
    for (int count = in->Read(block.get(), COPY_BLOCK_BYTES); count != 0;
         count = in->Read(block.get(), COPY_BLOCK_BYTES)) {
        if (count < 0) {
            common->Warning("compressDemo: %s could not be read to its end", inName.c_str());
            break;
        }
        if (out->Write(block.get(), count) != count) {
            break;
        }
        common->Printf(".");
    }
    in->Close();
    // A copy that did not reach the disk whole is no demo: it goes, and the failure is told.
    if (!out->Close()) {
        fileSystem->RemoveFile(outName.c_str());
        common->Printf("\nCould not write %s: the copy was removed\n", outName.c_str());
        common->SetRefreshOnPrint(false);
        return;
    }
    common->Printf("Done\n");
    common->SetRefreshOnPrint(false);
}

void Session_CompressDemo_f(const vxCmdArgs& args) {
    if (args.Argc() == 2) {
        sessionLocal.CompressDemo("2", args.Argv(1));
    } else if (args.Argc() == 3) {
        sessionLocal.CompressDemo(args.Argv(2), args.Argv(1));
    } else {
        common->Printf("use: CompressDemo <file> [scheme]\nscheme is the same as com_compressDemo, defaults to 2");
    }
}
