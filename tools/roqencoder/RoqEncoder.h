// The RoQ encoder: the "roq" command's run (parameter file, pictures, coding, the file) and
// the writer of RoQ chunks. One encoder runs at a time; the codec reaches it through
// roqEncoder.
#ifndef VX_TOOLS_ROQENCODER_ROQENCODER_H
#define VX_TOOLS_ROQENCODER_ROQENCODER_H

#include <vector>

#include "core/lib/Str.h"
#include "tools/roqencoder/RoqCodec.h"
#include "tools/roqencoder/RoqImage.h"
#include "tools/roqencoder/RoqParams.h"

class vxFile_Memory;

const int ROQ_SIGNATURE = 0x1084;
const int ROQ_INFO = 0x1001;
const int ROQ_QUAD_CODEBOOK = 0x1002;
const int ROQ_QUAD_VQ = 0x1011;
const int ROQ_QUAD_REPEAT = 0x1013;

class vxRoqEncoder {
public:
    vxRoqEncoder() = default;
    ~vxRoqEncoder();
    vxRoqEncoder(const vxRoqEncoder&) = delete;
    vxRoqEncoder& operator=(const vxRoqEncoder&) = delete;

    // The whole run of one parameter file.
    void encodeStream(const char* paramFile);
    // Makes the file the current picture.
    void loadAndDisplayImage(const char* fileName);

    // The writer.
    void initRoQFile(const char* fileName);
    void initRoQPatterns();
    void writeCodeBook(const byte* data, int size, int argument);
    void writeFrame(const std::vector<vxRoqQuadCel>& cels);
    void writeRepeatFrame();
    void closeRoQFile();

    // What the codec reads and stores.
    vxRoqImage* CurrentImage() { return image; }
    const vxRoqParams* Params() const { return params; }
    int NumberOfFrames() const { return numberOfFrames; }
    const char* CurrentFile() const { return currentFile.c_str(); }
    int LastFrameSize() const { return lastFrameSize; }
    int NumQuadCels() const { return numQuadCels; }
    int CodedWidth() const { return codedWidth; }
    int CodedHeight() const { return codedHeight; }
    void StoreCodebook(const byte* bytes);
    const byte* Codebook() const { return codebook; }
    vxRoqCodec* Codec() { return codec; }

private:
    void CheckVideoSize(const char* fileName, int width, int height) const;
    void WriteChunkHeader(std::vector<byte>& out, int id, unsigned int size, int argument) const;
    void WriteBytes(const std::vector<byte>& bytes);

    vxRoqCodec* codec = nullptr;
    vxRoqParams* params = nullptr;
    vxFile_Memory* file = nullptr;  // the video being written, until it is complete
    vxRoqImage* image = nullptr;
    int numQuadCels = 0;
    vxStr roqFilename;
    vxStr currentFile;
    int numberOfFrames = 0;
    int lastFrameSize = 0;
    byte codebook[4096] = {};
    bool headerWritten = false;
    int videoWidth = 0;  // the first picture's size; every later one must match it
    int videoHeight = 0;
    int codedWidth = 0;  // the part covered by whole 16x16 squares: what the video holds
    int codedHeight = 0;
};

extern vxRoqEncoder* roqEncoder;

void WriteLittleShort(std::vector<byte>& out, int value);
void WriteLittleLong(std::vector<byte>& out, unsigned int value);
// numQuadCels of a picture: one record per whole 16x16, 8x8 and 4x4 square.
int RoqNumQuadCels(int width, int height);

#endif
