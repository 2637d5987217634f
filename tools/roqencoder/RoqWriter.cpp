// The RoQ file writer: chunk headers, RoQ_INFO, the codebooks (full on the first frame, then
// only the entries a frame uses) and the code stream of each frame. Little-endian throughout.
#include <cstring>
#include <memory>

#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tools/roqencoder/RoqEncoder.h"

namespace {

// The 2-bit code of a cel type; -1 for none.
int CelCode(int type) {
    switch (type) {
        case ROQ_MOT: return 0;
        case ROQ_FCC: return 1;
        case ROQ_SLD:
        case ROQ_PAT: return 2;
        case ROQ_SPLIT:
        case ROQ_CCC: return 3;
    }
    return -1;
}

// Collects 2-bit codes into 16-bit words, each stored ahead of its cels' argument bytes.
class vxCodeStream {
public:
    explicit vxCodeStream(std::vector<byte>& bytes) : data(bytes) { Reserve(); }
    void Code(int code) {
        word = static_cast<uint16_t>((word << 2) | code);
        codes++;
    }
    void Byte(int value) { data.push_back(static_cast<byte>(value)); }
    // After a cel's argument bytes: a full word goes to its place and the next is reserved.
    void EndCel() {
        if (codes == 8) {
            Store();
            Reserve();
        }
    }
    void Finish() {
        if (codes > 0) {
            word = static_cast<uint16_t>(word << (2 * (8 - codes)));
            Store();
        }
    }

private:
    void Reserve() {
        wordAt = data.size();
        data.push_back(0);
        data.push_back(0);
        word = 0;
        codes = 0;
    }
    void Store() {
        data[wordAt] = static_cast<byte>(word & 0xFF);
        data[wordAt + 1] = static_cast<byte>(word >> 8);
    }
    std::vector<byte>& data;
    size_t wordAt = 0;
    uint16_t word = 0;
    int codes = 0;
};

bool Active(const vxRoqQuadCel& cel) { return cel.size >= 1 && cel.size <= 15; }

}  // namespace

void WriteLittleShort(std::vector<byte>& out, int value) {
    out.push_back(static_cast<byte>(value & 0xFF));
    out.push_back(static_cast<byte>((value >> 8) & 0xFF));
}

void WriteLittleLong(std::vector<byte>& out, unsigned int value) {
    WriteLittleShort(out, static_cast<int>(value & 0xFFFF));
    WriteLittleShort(out, static_cast<int>(value >> 16));
}

void vxRoqEncoder::WriteChunkHeader(std::vector<byte>& out, int id, unsigned int size, int argument) const {
    WriteLittleShort(out, id);
    WriteLittleLong(out, size);
    WriteLittleShort(out, argument);
}

void vxRoqEncoder::WriteBytes(const std::vector<byte>& bytes) {
    if (file->Write(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
        common->Warning("writeFrame: could not write all of %s", roqFilename.c_str());
    }
}

// The video is assembled in memory and replaces the file of its name only once the run has
// coded every frame: a run that fails half-way leaves an earlier video as it was.
void vxRoqEncoder::initRoQFile(const char* fileName) {
    common->Printf("initRoQFile: %s\n", fileName);
    delete file;
    file = new vxFile_Memory(fileName);
    std::vector<byte> header;
    WriteChunkHeader(header, ROQ_SIGNATURE, 0xFFFFFFFFu, 30);
    WriteBytes(header);
    roqFilename = fileName;
}

void vxRoqEncoder::initRoQPatterns() {
    std::vector<byte> chunk;
    const int alpha = image->HasAlpha() && !(params && params->NoAlpha()) ? 1 : 0;
    WriteChunkHeader(chunk, ROQ_INFO, 8, alpha);
    WriteLittleShort(chunk, codedWidth);
    WriteLittleShort(chunk, codedHeight);
    WriteLittleShort(chunk, 8);
    WriteLittleShort(chunk, 4);
    common->Printf("initRoQPatterns: outputting %d bytes to RoQ_INFO\n", 8);
    WriteBytes(chunk);
}

void vxRoqEncoder::writeCodeBook(const byte* data, int size, int argument) {
    if (size == 0) {
        common->Printf("writeCodeBook: false VQ DATA!!!!\n");
        return;
    }
    std::vector<byte> chunk;
    WriteChunkHeader(chunk, ROQ_QUAD_CODEBOOK, static_cast<unsigned int>(size), argument);
    common->Printf("writeCodeBook: outputting %d bytes to RoQ_QUAD_CODEBOOK\n", size);
    chunk.insert(chunk.end(), data, data + size);
    WriteBytes(chunk);
}

void vxRoqEncoder::writeFrame(const std::vector<vxRoqQuadCel>& cels) {
    bool used2[ROQ_BOOK_ENTRIES] = {};
    bool used4[ROQ_BOOK_ENTRIES] = {};
    const byte* entries4 = codebook + ROQ_BOOK_ENTRIES * 6;
    for (const vxRoqQuadCel& cel : cels) {
        if (!Active(cel)) {
            continue;
        }
        if (cel.type == ROQ_SLD || cel.type == ROQ_PAT) {
            used4[cel.index4 & 0xFF] = true;
            for (int q = 0; q < 4; q++) {
                used2[entries4[(cel.index4 & 0xFF) * 4 + q]] = true;
            }
        } else if (cel.type == ROQ_CCC) {
            for (int q = 0; q < 4; q++) {
                used2[cel.index2[q] & 0xFF] = true;
            }
        }
    }

    int map2[ROQ_BOOK_ENTRIES];
    int map4[ROQ_BOOK_ENTRIES];
    for (int i = 0; i < ROQ_BOOK_ENTRIES; i++) {
        map2[i] = map4[i] = i;
    }
    if (!headerWritten) {
        headerWritten = true;
        initRoQPatterns();
        writeCodeBook(codebook, ROQ_BOOK_BYTES, 0);
    } else {
        std::vector<byte> compact;
        int count2 = 0;
        for (int i = 0; i < ROQ_BOOK_ENTRIES; i++) {
            if (used2[i]) {
                map2[i] = count2++;
                compact.insert(compact.end(), codebook + i * 6, codebook + i * 6 + 6);
            }
        }
        common->Printf("writeFrame: really used %d 2x2 cels\n", count2);
        int count4 = 0;
        for (int i = 0; i < ROQ_BOOK_ENTRIES; i++) {
            if (used4[i]) {
                map4[i] = count4++;
                for (int q = 0; q < 4; q++) {
                    compact.push_back(static_cast<byte>(map2[entries4[i * 4 + q]]));
                }
            }
        }
        common->Printf("writeFrame: really used %d 4x4 cels\n", count4);
        // An argument of 0 means 256 entries of each, so 256 2x2 entries without 4x4 ones
        // cannot be told apart from a full book either: that case writes the full book too.
        if (count4 == ROQ_BOOK_ENTRIES || (count2 == ROQ_BOOK_ENTRIES && count4 == 0)) {
            for (int i = 0; i < ROQ_BOOK_ENTRIES; i++) {
                map2[i] = map4[i] = i;
            }
            writeCodeBook(codebook, ROQ_BOOK_BYTES, 0);
        } else {
            writeCodeBook(compact.data(), static_cast<int>(compact.size()), ((count2 & 0xFF) << 8) + count4);
        }
    }

    // This encoder never shifts the motion window: the mean is 0,0.
    const int meanX = 0;
    const int meanY = 0;
    std::vector<byte> stream;
    stream.reserve(cels.size() * 8 + 16);
    vxCodeStream codes(stream);
    for (const vxRoqQuadCel& cel : cels) {
        if (!Active(cel)) {
            continue;
        }
        if (cel.type == ROQ_DEAD) {
            common->Error("dead cels in picture\n");
        }
        const int code = CelCode(cel.type);
        if (code < 0) {
            common->Error("writeFrame: an error occurred writing the frame\n");
        }
        codes.Code(code);
        if (cel.type == ROQ_FCC) {
            const int dx = ((cel.motion >> 8) & 0xFF) - 128 - meanX + 8;
            const int dy = (cel.motion & 0xFF) - 128 - meanY + 8;
            if (dx < 0 || dx > 15 || dy < 0 || dy > 15) {
                common->Error("writeFrame: FCC error %d,%d mean %d,%d at %d,%d,%d rmse %f\n", dx, dy, meanX, meanY,
                              cel.x, cel.y, cel.size, cel.err[ROQ_FCC]);
            }
            codes.Byte((dx << 4) + dy);
        } else if (cel.type == ROQ_SLD || cel.type == ROQ_PAT) {
            codes.Byte(map4[cel.index4 & 0xFF]);
        } else if (cel.type == ROQ_CCC) {
            for (int q = 0; q < 4; q++) {
                codes.Byte(map2[cel.index2[q] & 0xFF]);
            }
        }
        codes.EndCel();
    }
    codes.Finish();

    std::vector<byte> chunk;
    WriteChunkHeader(chunk, ROQ_QUAD_VQ, static_cast<unsigned int>(stream.size()),
                     ((meanX << 8) + (meanY & 0xFF)) & 0xFFFF);
    common->Printf("writeFrame: outputting %d bytes to RoQ_QUAD_VQ\n", static_cast<int>(stream.size()));
    lastFrameSize = static_cast<int>(stream.size());
    chunk.insert(chunk.end(), stream.begin(), stream.end());
    WriteBytes(chunk);
}

// A repeated picture is a coded frame that copies every 8x8 cel from the previous picture
// unmoved: players count it as a frame (an empty repeat chunk is no frame to them), so the
// video keeps its frame rate.
void vxRoqEncoder::writeRepeatFrame() {
    common->Printf("*******************************************************************\n");
    const int cels8 = (codedWidth / 8) * (codedHeight / 8);
    const int stillMotion = (8 << 4) + 8;  // dx 0 and dy 0 around the mean 0,0
    std::vector<byte> stream;
    stream.reserve(static_cast<size_t>(cels8) * 5 / 4 + 2);
    vxCodeStream codes(stream);
    for (int i = 0; i < cels8; i++) {
        codes.Code(CelCode(ROQ_FCC));
        codes.Byte(stillMotion);
        codes.EndCel();
    }
    codes.Finish();
    std::vector<byte> chunk;
    WriteChunkHeader(chunk, ROQ_QUAD_VQ, static_cast<unsigned int>(stream.size()), 0);
    lastFrameSize = static_cast<int>(stream.size());
    chunk.insert(chunk.end(), stream.begin(), stream.end());
    WriteBytes(chunk);
}

void vxRoqEncoder::closeRoQFile() {
    common->Printf("closeRoQFile: closing RoQ file\n");
    std::unique_ptr<vxFile_Memory> video(file);
    file = nullptr;
    // Written to a temporary name and renamed over the old file only when complete.
    if (FS_WriteMemoryFile(*video, roqFilename.c_str(), "fs_savepath") < 0) {
        common->Error("Unable to open output file %s.\n", roqFilename.c_str());
    }
}
