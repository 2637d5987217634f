// The "roq" command and the run of one parameter file: frames in order, repeats where the
// same picture follows itself, the console kept live once a frame.
#include "tools/roqencoder/RoqEncoder.h"

#include <cstring>
#include <memory>

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/Cinematic.h"
#include "session/Session.h"
#include "tools/ToolCommands.h"
#include "tools/ToolPaths.h"

// Runs one parameter file from console command to closed video. The command builds an encoder,
// publishes it through this pointer for the codec, and calls encodeStream. That reads the
// parameters, opens the output, then loads each picture in turn and either has the codec code it
// or writes a repeat chunk. The first picture fixes the video size, and a later one of another
// size is an error.
vxRoqEncoder* roqEncoder = nullptr;

namespace {

// Clears the process-wide pointer however the run ends.
struct vxEncoderScope {
    explicit vxEncoderScope(vxRoqEncoder* encoder) { roqEncoder = encoder; }
    ~vxEncoderScope() { roqEncoder = nullptr; }
    vxEncoderScope(const vxEncoderScope&) = delete;
    vxEncoderScope& operator=(const vxEncoderScope&) = delete;
};

void RequireRelativeName(const char* name) {
    if (!Tool_IsRelativeFileName(name)) {
        common->Error("Error: '%s' is not a relative file name\n", name);
    }
}

}  // namespace

// Only whole 16x16 squares are coded; a picture whose coded part the player cannot show ends
// the run at its first picture, before any training.
void vxRoqEncoder::CheckVideoSize(const char* fileName, int width, int height) const {
    // Counts 8x8 cells, four to each whole 16x16 square: 512x512 gives 32 * 32 * 4 = 4096.
    const int64_t coded8 = static_cast<int64_t>(width / 16) * (height / 16) * 4;
    if (coded8 > ROQ_MAX_CELLS8) {
        common->Error("roqvq: %s is %dx%d, over the %d 8x8 cells (%d pixels) a RoQ player shows", fileName, width,
                      height, ROQ_MAX_CELLS8, ROQ_MAX_CELLS8 * 64);
    }
    if ((width & 15) != 0 || (height & 15) != 0) {
        common->Warning("roqvq: %s is %dx%d; the video holds its whole 16x16 squares, %dx%d", fileName, width, height,
                        width & 0xFFF0, height & 0xFFF0);
    }
}

int RoqNumQuadCels(int width, int height) {
    // Dividing the coded area by 256, 64 and 16 counts the squares of each size: 64x32 is 2048
    // pixels, giving 8 + 32 + 128 = 168 records.
    const int n = (width & 0xFFF0) * (height & 0xFFF0);
    return (n >> 8) + (n >> 6) + (n >> 4);
}

void RoqCommand(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("Usage: roq <paramfile>\n");
        return;
    }
    std::unique_ptr<vxRoqEncoder> encoder(new vxRoqEncoder);
    // Declared after the encoder, so it is destroyed first: the global pointer is null before the
    // encoder is deleted.
    vxEncoderScope scope(encoder.get());
    const unsigned int start = Sys_Milliseconds();
    encoder->encodeStream(args.Argv(1));
    const unsigned int end = Sys_Milliseconds();
    common->Printf("total encoding time: %i second\n", static_cast<int>((end - start) / 1000));
}

vxRoqEncoder::~vxRoqEncoder() {
    // A run that ended early drops what it wrote.
    delete file;
    delete image;
    delete codec;
    delete params;
}

void vxRoqEncoder::encodeStream(const char* paramFile) {
    codec = new vxRoqCodec;
    params = new vxRoqParams;
    params->initFromFile(paramFile);
    // A run without frames stops here, before any output is opened.
    if (params->FrameCount() == 0) {
        common->ToolCommandFailed();
        return;
    }
    RequireRelativeName(params->OutputFile());
    if (params->InputDirGiven()) {
        RequireRelativeName(params->InputDir());
    }
    initRoQFile(params->OutputFile());
    numberOfFrames = params->FrameCount();
    if (params->NoAlpha()) {
        common->Printf("encodeStream: eluding alpha\n");
    }

    vxStr previous;
    vxStr current = params->NextFrameFileName();
    vxStr next;
    if (params->HasMoreFrames()) {
        next = params->NextFrameFileName();
    }
    for (int frame = 1; frame <= numberOfFrames; frame++) {
        loadAndDisplayImage(current.c_str());
        // Names A, B, B, C make the third frame a repeat; with A, B, B, B, C the third is coded
        // and only the fourth repeats. Once the names run out, next keeps the last one, so the
        // final frame of a longer run equals next and is coded.
        if (frame != 1 && previous == current && !(current == next)) {
            writeRepeatFrame();
            codec->repeatFrame();
        } else {
            codec->sparseEncode();
        }
        previous = current;
        current = next;
        if (params->HasMoreFrames()) {
            next = params->NextFrameFileName();
        }
        if (session) {
            session->UpdateScreen(true);
        }
    }
    closeRoQFile();
}

void vxRoqEncoder::loadAndDisplayImage(const char* fileName) {
    delete image;
    // Cleared at once because the checks below can end the run, and the destructor would otherwise
    // delete the same picture again.
    image = nullptr;
    common->Printf("loadAndDisplayImage: %s\n", fileName);
    currentFile = fileName;
    RequireRelativeName(fileName);
    image = new vxRoqImage;
    image->LoadImage(fileName);
    const int width = image->Width();
    const int height = image->Height();
    // A side under 16 would round down to 0 and leave no square to code.
    if (width < 16 || height < 16) {
        common->Error("roqvq: %s is smaller than 16x16", fileName);
    }
    // Zero marks that no picture has been accepted yet.
    if (videoWidth == 0) {
        CheckVideoSize(fileName, width, height);
        videoWidth = width;
        videoHeight = height;
        codedWidth = width & 0xFFF0;
        codedHeight = height & 0xFFF0;
    } else if (width != videoWidth || height != videoHeight) {
        common->Error("roqvq: %s is %dx%d, the video is %dx%d", fileName, width, height, videoWidth, videoHeight);
    }
    numQuadCels = RoqNumQuadCels(width, height);
    common->Printf("loadAndDisplayImage: %dx%d\n", width, height);
}

void vxRoqEncoder::StoreCodebook(const byte* bytes) { memcpy(codebook, bytes, sizeof(codebook)); }
