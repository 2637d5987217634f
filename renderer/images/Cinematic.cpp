// The RoQ player: a stream of chunks (little-endian headers with 24-bit sizes) holding the
// stream size, YUV codebooks of 2x2 and 4x4 cells, vector-quantised frames that paint 8x8 and
// 4x4 cells from the codebooks or copy them from the previous frame by a motion table, and
// optionally one JPEG frame first. Every size, code and copy is checked against the chunk and
// the frame buffers, so a damaged stream warns, naming the file, and ends.
#include "renderer/Cinematic.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "core/lib/Heap.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderCommon.h"

namespace {

const int ROQ_SIGNATURE = 0x1084;
const int ROQ_INFO = 0x1001;
const int ROQ_CODEBOOK = 0x1002;
const int ROQ_VQ_FRAME = 0x1011;
const int ROQ_JPEG_FRAME = 0x1012;
const int ROQ_EMPTY = 0x1013;
const int ROQ_SOUND_MONO = 0x1020;
const int ROQ_SOUND_STEREO = 0x1021;
const int ROQ_PACKET = 0x1030;

const int ROQ_MAX_CHUNK = 65536;
// Eight bytes: a 16-bit type, a 24-bit size at byte 2 and a 16-bit argument at byte 6.
const int ROQ_HEADER_BYTES = 8;
// The largest chunk is read together with the next chunk's header.
const int ROQ_CHUNK_BUFFER = ROQ_MAX_CHUNK + ROQ_HEADER_BYTES;
// Counted in ints. An 8x8 cell takes five, so a 512x512 picture needs 64 * 64 * 5 = 20480.
const int ROQ_CELL_LIST = 32768;
const int ROQ_CELL_END_MARKERS = 64;
const int ROQ_ANIMATION_LENGTH = 100000;

// Shared by every RoQ cinematic; they are decoded one at a time from one thread.
struct roqTables_t {
    byte* chunkBuffer = nullptr;
    uint32_t vq2[256][4];   // 2x2 cells, row by row
    uint32_t vq4[256][16];  // 4x4 cells
    uint32_t vq8[256][64];  // 4x4 cells doubled to 8x8
    // Indexed by the raw Y, U or V byte and scaled by 64, so YUVToPixel adds entries and shifts
    // right by 6.
    int UB[256], VR[256], UG[256], VG[256], YY[256];
};
// Null until InitCinematic; InitFromFile refuses to open a stream before that.
roqTables_t* roq = nullptr;

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A pixel as the bytes red, green, blue, 0 in memory, whatever the host's byte order.
inline uint32_t PackPixel(int r, int g, int b) {
    const byte bytes[4] = {static_cast<byte>(r), static_cast<byte>(g), static_cast<byte>(b), 0};
    uint32_t word;
    memcpy(&word, bytes, 4);
    return word;
}

// With y, u and v at 128 the sums are 8301, 8221 and 8313, giving 129, 128, 129. With y and v at
// 255 red comes to 437, which is why the results are clamped.
inline uint32_t YUVToPixel(int y, int u, int v) {
    const int r = (roq->YY[y] + roq->VR[v]) >> 6;
    const int g = (roq->YY[y] + roq->UG[u] + roq->VG[v]) >> 6;
    const int b = (roq->YY[y] + roq->UB[u]) >> 6;
    return PackPixel(Clamp255(r), Clamp255(g), Clamp255(b));
}

// pub has to stay the first member: libjpeg holds a pointer to it, and JpegErrorExit casts that
// pointer back to the whole structure.
struct jpegErrorManager_t {
    jpeg_error_mgr pub;
    jmp_buf setjmpBuffer;
};

// Must not return, since libjpeg cannot continue after a fatal error and its default handler ends
// the process. The jump lands in DecodeJpeg, whose frame is still live during each libjpeg call.
void JpegErrorExit(j_common_ptr cinfo) {
    jpegErrorManager_t* err = reinterpret_cast<jpegErrorManager_t*>(cinfo->err);
    longjmp(err->setjmpBuffer, 1);
}

void JpegSilence(j_common_ptr) {}

// One playing stream. ImageForTime turns a time into a frame number and calls ReadOneChunk until
// that many frames are decoded; ProcessChunk hands each chunk to its decoder and parses the header
// of the chunk after it. The members therefore describe a chunk whose data is still to be read.
// status steers the loops: FMV_LOOPED reports a rewind, FMV_EOF an end or damage.
class vxCinematicLocal : public vxCinematic {
public:
    vxCinematicLocal();
    ~vxCinematicLocal() override;

    bool InitFromFile(const char* name, bool looping) override;
    int AnimationLength() override { return animationLength; }
    vxCinematicFrame ImageForTime(int milliseconds) override;
    void Close() override;
    void ResetTime(int time) override;

private:
    void Restart();
    void ReadHeaderFields();
    void ReadOneChunk();
    void ReadUntilPicture();
    void ProcessChunk();
    void Damaged(const char* what);
    bool ReadStreamInfo(const byte* data);
    void DecodeCodebook(const byte* data);
    void DecodeFrame(const byte* data);
    void DecodeJpeg(const byte* data);
    bool BuildCellList();
    void AddCell(int x, int y, int size);
    // Motion copy of a size x size cell from the other buffer, when it lies inside it.
    void MotionCopy(uint32_t* base, int cell, int size, int motion, const uint32_t* sourceBase);
    vxCinematicFrame Frame() const;

    // Indexed by a motion byte, x in the high four bits and y in the low four; rebuilt for each
    // frame because the means change.
    int motionTable[256];
    // In groups of five: an 8x8 cell, then its four 4x4 quadrants.
    int* cellList = nullptr;  // pixel offsets of cells inside a frame buffer, -1 ends
    vxStr fileName;
    int frameWidth = 512, frameHeight = 512;
    vxFile* file = nullptr;
    int status = FMV_EOF;
    int frameNumber = 0;
    // The file offset at which the pending chunk's data ends, not the number of bytes read.
    int bytesPlayed = 0;
    int fileSize = 0;
    int chunkSize = 0;
    int cellCount = 0;
    // -1 until the stream information is read. The low bit selects the frame buffer that the next
    // frame is painted into.
    int framesDecoded = -1;
    int rowSize = 0;  // pixels
    int chunkType = 0;
    int bufferDistance = 0;  // pixels from frame buffer 0 to frame buffer 1
    // Points into pixels and is not owned; null means that no picture is ready.
    uint32_t* currentPicture = nullptr;
    int streamWidth = 0, streamHeight = 0;
    int streamExtra[2] = {};
    int chunkArgument = 0;
    // Signed high and low bytes of chunkArgument, the average motion of a frame.
    int meanX = 0, meanY = 0;
    int framesPerSecond = 30;
    int animationLength = ROQ_ANIMATION_LENGTH;
    // In the milliseconds passed to ImageForTime; -1 makes the next call rewind and start from its
    // own time.
    int startTime = -1;
    float frameRate = 30.0f;
    uint32_t* pixels = nullptr;  // both frame buffers
    bool looping = false;
    // Set when the next header and its data are already in the chunk buffer, inside a packet.
    bool inPacket = false;
    // Where the current chunk's data starts in the chunk buffer and how many bytes are there.
    int chunkOffset = 0;
    int bufferFill = 0;
    bool warned = false;
    int restarts = 0;
};

vxCinematicLocal::vxCinematicLocal() {
    memset(motionTable, 0, sizeof(motionTable));
    cellList = static_cast<int*>(Mem_Alloc(ROQ_CELL_LIST * static_cast<int>(sizeof(int))));
    cellList[0] = -1;
}

vxCinematicLocal::~vxCinematicLocal() {
    Close();
    Mem_Free(cellList);
}

// Leaves the object ready for another InitFromFile. pixels must become null here, because
// ReadStreamInfo allocates for a new picture size only when it is.
void vxCinematicLocal::Close() {
    Mem_Free(pixels);
    pixels = nullptr;
    currentPicture = nullptr;
    status = FMV_IDLE;
    if (file) {
        fileSystem->CloseFile(file);
        file = nullptr;
    }
    fileName = "";
}

// Warns once per opened file. FMV_EOF together with warned marks damage, as opposed to a normal
// end: ProcessChunk stops at once and ImageForTime does not restart a looping stream.
void vxCinematicLocal::Damaged(const char* what) {
    if (!warned) {
        common->Warning("RoQ file %s is damaged: %s", fileName.c_str(), what);
        warned = true;
    }
    status = FMV_EOF;
}

// Fails when the tables are missing, the file does not open or the signature is wrong. It tries to
// decode the first picture before returning, but true does not promise that there is one. A stream
// that does not loop is left idle, so ImageForTime returns nothing until ResetTime.
bool vxCinematicLocal::InitFromFile(const char* name, bool loop) {
    Close();
    inPacket = false;
    animationLength = ROQ_ANIMATION_LENGTH;
    warned = false;
    if (!roq) {
        common->Warning("vxCinematic::InitFromFile( %s ): the cinematic tables are not set up", name);
        return false;
    }
    vxStr path = name;
    // A bare name is looked up in the video directory: "intro.roq" becomes "video/intro.roq".
    if (path.Find('/') < 0 && path.Find('\\') < 0) {
        path = "video/";
        path += name;
    }
    file = fileSystem->OpenFileReadDefault(path.c_str());
    if (!file) {
        return false;
    }
    fileName = path;
    fileSize = file->Length();
    looping = loop;
    frameWidth = 512;
    frameHeight = 512;
    startTime = 0;
    currentPicture = nullptr;
    // Clearing first makes a file shorter than 16 bytes fail on known zeros, not on bytes of the
    // stream decoded before. The 16 bytes are the file header and the first chunk's header.
    memset(roq->chunkBuffer, 0, 16);
    file->Read(roq->chunkBuffer, 16);
    const byte* header = roq->chunkBuffer;
    // A stored rate of 32 plays at 31.25 frames a second, exactly 32 ms per frame.
    frameRate = header[6] == 32 ? 31.25f : static_cast<float>(header[6]);
    if (ReadLittleUInt16(header) != ROQ_SIGNATURE) {
        fileSystem->CloseFile(file);
        file = nullptr;
        fileName = "";
        return false;
    }
    ReadHeaderFields();
    status = FMV_PLAY;
    // startTime is 0 and not -1, so this call reads on from the header just parsed without
    // rewinding.
    ImageForTime(0);
    status = looping ? FMV_PLAY : FMV_IDLE;
    return true;
}

// The stream state of the file header in the chunk buffer.
void vxCinematicLocal::ReadHeaderFields() {
    const byte* header = roq->chunkBuffer;
    // The 16 bytes already read plus 8 for the first chunk's data, the length of the stream
    // information.
    bytesPlayed = 24;
    framesPerSecond = ReadLittleUInt16(header + 6);
    if (framesPerSecond == 0) {
        framesPerSecond = 30;
    }
    // Lets the stream information be accepted again after a rewind; the frame buffers are kept.
    framesDecoded = -1;
    chunkType = ReadLittleUInt16(header + 8);
    chunkSize = header[10] | (header[11] << 8) | (header[12] << 16);
    chunkArgument = ReadLittleUInt16(header + 14);
    meanX = static_cast<int8_t>(header[15]);
    meanY = static_cast<int8_t>(header[14]);
    chunkOffset = 0;
}

// Rewinds to the first chunk but leaves currentPicture alone, so the old picture can be shown
// until a new one is decoded. Callers that need a fresh picture null it themselves.
void vxCinematicLocal::Restart() {
    file->Seek(0, SEEK_FROM_START);
    memset(roq->chunkBuffer, 0, 16);
    file->Read(roq->chunkBuffer, 16);
    ReadHeaderFields();
    status = FMV_LOOPED;
    restarts++;
}

void vxCinematicLocal::ResetTime(int) {
    status = FMV_PLAY;
    // Shader time is in seconds. With a view, play counts from now; without one, -1 leaves the
    // start to the next ImageForTime call.
    startTime = backEnd.currentView ? vxMath::FloatToIntSat(backEnd.currentView->shaderTime * 1000.0f) : -1;
}

// Reads the pending chunk's data plus the following header in one go, then processes it. chunkSize
// comes from the header parsed last time.
void vxCinematicLocal::ReadOneChunk() {
    // Keeps the read below within the chunk buffer, which holds 65536 + 8 bytes.
    if (chunkSize < 0 || chunkSize > ROQ_MAX_CHUNK) {
        Damaged("chunk too large");
        return;
    }
    const int want = chunkSize + ROQ_HEADER_BYTES;
    const int got = file->Read(roq->chunkBuffer, want);
    bufferFill = got > 0 ? got : 0;
    // A short read at the end leaves no stale bytes to be taken as the next header.
    memset(roq->chunkBuffer + bufferFill, 0, static_cast<size_t>(want - bufferFill));
    bufferFill = want;
    chunkOffset = 0;
    // bytesPlayed counts this chunk's data already: the file's last chunk ends exactly at its
    // size and is still shown.
    if (bytesPlayed <= fileSize) {
        ProcessChunk();
    } else if (looping) {
        Restart();
    } else {
        status = FMV_EOF;
    }
}

// Decodes the chunk at chunkOffset, then parses the header behind it into the chunk members. It
// normally returns after one chunk; it goes round again when a packet's inner chunk is already in
// memory.
void vxCinematicLocal::ProcessChunk() {
    for (;;) {
        const byte* data = roq->chunkBuffer + chunkOffset;
        switch (chunkType) {
            case ROQ_INFO:
                if (framesDecoded == -1) {
                    if (!ReadStreamInfo(data)) {
                        return;
                    }
                    if (framesDecoded != 1) {
                        framesDecoded = 0;
                    }
                }
                break;
            case ROQ_CODEBOOK: DecodeCodebook(data); break;
            case ROQ_VQ_FRAME: DecodeFrame(data); break;
            case ROQ_JPEG_FRAME:
                // A JPEG counts only as the first picture, after the stream information and before
                // any other frame; elsewhere its data is stepped over.
                if (framesDecoded == 0) {
                    DecodeJpeg(data);
                }
                break;
            case ROQ_EMPTY: chunkSize = 0; break;
            case ROQ_PACKET:
                inPacket = chunkArgument != 0;
                // With size 0 the next header is looked for at the start of the packet's own data.
                // For a packet of 108 bytes the inner header is at 0, its 100 bytes of data at 8,
                // and the header after the packet at 108.
                chunkSize = 0;
                break;
            case ROQ_SOUND_MONO:
            // Sound is not played; its data is skipped by the size in its header.
            case ROQ_SOUND_STEREO: break;
            // An unknown type ends the stream without a warning, so a looping one may still start
            // over.
            default: status = FMV_EOF; break;
        }
        if (status == FMV_EOF && warned) {
            return;
        }
        // The last chunk has no header behind it, so the end is tested before one is parsed.
        if (bytesPlayed >= fileSize) {
            if (looping) {
                Restart();
            } else {
                status = FMV_EOF;
            }
            return;
        }
        // The next chunk's header follows this chunk's data in the buffer.
        const int next = chunkOffset + chunkSize;
        if (next + ROQ_HEADER_BYTES > bufferFill) {
            Damaged("a chunk runs past its packet");
            return;
        }
        const byte* header = roq->chunkBuffer + next;
        chunkType = ReadLittleUInt16(header);
        // Little-endian 24 bits: the bytes 0x10, 0x27, 0x00 make 10000.
        chunkSize = header[2] | (header[3] << 8) | (header[4] << 16);
        chunkArgument = ReadLittleUInt16(header + 6);
        meanX = static_cast<int8_t>(header[7]);
        meanY = static_cast<int8_t>(header[6]);
        if (chunkSize > ROQ_MAX_CHUNK || chunkType == ROQ_SIGNATURE) {
            common->DeveloperPrintf("roq_size>65536||roq_id==0x1084\n");
            status = FMV_EOF;
            if (looping) {
                Restart();
            }
            return;
        }
        if (inPacket && status != FMV_EOF) {
            inPacket = false;
            // bytesPlayed stays as it is here, since the packet's size already covered the inner
            // chunk.
            chunkOffset = next + ROQ_HEADER_BYTES;
            if (chunkOffset + chunkSize > bufferFill) {
                Damaged("a chunk runs past its packet");
                return;
            }
            continue;
        }
        // From 24, a next chunk of 1000 bytes moves this to 1032, where that chunk's data ends.
        bytesPlayed += chunkSize + ROQ_HEADER_BYTES;
        return;
    }
}

// Checks the picture size, then sets up the frame buffers and the cell list. It runs again after
// each rewind and must then find the same size, because the buffers are allocated once.
bool vxCinematicLocal::ReadStreamInfo(const byte* data) {
    if (chunkSize < 8) {
        Damaged("short stream information");
        return false;
    }
    const int width = ReadLittleUInt16(data);
    const int height = ReadLittleUInt16(data + 2);
    // Cells are walked five at a time (an 8x8 cell and its quadrants), which needs whole 8x8
    // cells, and the lists have a fixed size.
    static_assert(ROQ_MAX_CELLS8 * 5 + ROQ_CELL_END_MARKERS <= ROQ_CELL_LIST,
                  "the cell lists hold the largest picture");
    const int cells = (width / 8) * (height / 8);
    if (width < 8 || height < 8 || width % 8 || height % 8 || cells > ROQ_MAX_CELLS8) {
        Damaged("unsupported picture size");
        return false;
    }
    if (pixels && (width != streamWidth || height != streamHeight)) {
        Damaged("the picture size changes");
        return false;
    }
    streamWidth = width;
    streamHeight = height;
    streamExtra[0] = ReadLittleUInt16(data + 4);
    streamExtra[1] = ReadLittleUInt16(data + 6);
    rowSize = width;
    bufferDistance = width * height;
    frameWidth = width;
    frameHeight = height;
    if (!pixels) {
        // Two buffers of 4-byte pixels: 512x256 takes 131072 * 2 * 4 = 1048576 bytes. They are
        // cleared so that a motion code in the first frame copies zeros, not leftover memory.
        pixels = static_cast<uint32_t*>(Mem_ClearedAlloc(bufferDistance * 2 * 4));
    }
    return BuildCellList();
}

// Adds an 8x8 cell and its quadrants as five entries. With sides that are multiples of 8, a cell
// outside the picture lies outside completely, so its quarters are dropped too and the groups of
// five stay aligned.
void vxCinematicLocal::AddCell(int x, int y, int size) {
    if (x + size > streamWidth || y + size > streamHeight) {
        if (size > 4) {
            const int half = size / 2;
            AddCell(x, y, half);
            AddCell(x + half, y, half);
            AddCell(x, y + half, half);
            AddCell(x + half, y + half, half);
        }
        return;
    }
    // With rows of 512 pixels, the cell at x 8, y 16 gives 8200, then the quadrants 8200, 8204,
    // 10248 and 10252.
    cellList[cellCount++] = y * rowSize + x;
    if (size == 8) {
        cellList[cellCount++] = y * rowSize + x;
        cellList[cellCount++] = y * rowSize + x + 4;
        cellList[cellCount++] = (y + 4) * rowSize + x;
        cellList[cellCount++] = (y + 4) * rowSize + x + 4;
    }
}

// Walks 16x16 blocks row by row, with four 8x8 cells in each. The codes of a frame carry no
// positions, so this order decides where each one paints.
bool vxCinematicLocal::BuildCellList() {
    cellCount = 0;
    for (int y = 0; y < streamHeight; y += 16) {
        for (int x = 0; x < streamWidth; x += 16) {
            AddCell(x, y, 8);
            AddCell(x + 8, y, 8);
            AddCell(x, y + 8, 8);
            AddCell(x + 8, y + 8, 8);
        }
    }
    // Real offsets start at 0, so -1 cannot be mistaken for a cell.
    for (int i = 0; i < ROQ_CELL_END_MARKERS; i++) {
        cellList[cellCount + i] = -1;
    }
    return true;
}

// The argument holds the number of 2x2 cells in its high byte and of 4x4 cells in its low byte. A
// high byte of 0 means 256, but a low byte of 0 means 256 only if the whole argument is 0: 0x0010
// is 256 and 16, 0x1000 is 16 and 0. Entries past the counts keep their earlier contents.
void vxCinematicLocal::DecodeCodebook(const byte* data) {
    int count2 = (chunkArgument >> 8) & 0xFF;
    int count4 = chunkArgument & 0xFF;
    if (count2 == 0) {
        count2 = 256;
    }
    if (chunkArgument == 0) {
        count4 = 256;
    }
    // Six bytes per 2x2 cell and four per 4x4 cell; 256 and 16 need 1536 + 64 = 1600.
    if (count2 * 6 + count4 * 4 > chunkSize) {
        Damaged("codebook longer than its chunk");
        return;
    }
    // Four Y values sharing one U and one V.
    for (int i = 0; i < count2; i++, data += 6) {
        const int u = data[4];
        const int v = data[5];
        for (int k = 0; k < 4; k++) {
            roq->vq2[i][k] = YUVToPixel(data[k], u, v);
        }
    }
    for (int i = 0; i < count4; i++, data += 4) {
        for (int quad = 0; quad < 4; quad++) {
            // A 4x4 cell is four indices into the 2x2 cells, so those have to be unpacked first. A
            // byte index cannot leave the 256 entries.
            const uint32_t* cell = roq->vq2[data[quad]];
            const int qx = (quad & 1) * 2;
            const int qy = (quad >> 1) * 2;
            for (int k = 0; k < 4; k++) {
                const int px = qx + (k & 1);
                const int py = qy + (k >> 1);
                const uint32_t p = cell[k];
                roq->vq4[i][py * 4 + px] = p;
                // Each pixel becomes a 2x2 square in rows of 8: px 3, py 1 starts at 22 and fills
                // 22, 23, 30 and 31.
                uint32_t* big = roq->vq8[i] + py * 2 * 8 + px * 2;
                big[0] = big[1] = big[8] = big[9] = p;
            }
        }
    }
}

void vxCinematicLocal::MotionCopy(uint32_t* base, int cell, int size, int motion, const uint32_t* sourceBase) {
    // The source lies in the other frame buffer, whole; anything else is skipped.
    const int64_t source = static_cast<int64_t>(cell) + (base - pixels) + motion;
    const int64_t sourceStart = sourceBase - pixels;
    // Testing the first and last pixel is enough, as the rows between them lie inside that range.
    const int64_t last = source + static_cast<int64_t>(size - 1) * rowSize + size - 1;
    if (source < sourceStart || last >= sourceStart + bufferDistance) {
        return;
    }
    uint32_t* dest = base + cell;
    const uint32_t* src = pixels + source;
    for (int row = 0; row < size; row++) {
        // Source and destination are in different frame buffers, so they cannot overlap.
        memcpy(dest + row * rowSize, src + row * rowSize, static_cast<size_t>(size) * 4);
    }
}

// Paints one frame into the buffer not shown last. Two-bit codes say what happens to each 8x8
// cell: 0 leaves what this buffer holds from two frames ago, 1 copies by motion, 2 paints a
// doubled 4x4 codebook cell, 3 gives each quadrant a code of its own. For a quadrant, 3 means four
// 2x2 cells.
void vxCinematicLocal::DecodeFrame(const byte* data) {
    if (!pixels) {
        Damaged("a frame before the stream information");
        return;
    }
    // The motion table: offsets from a destination pixel to its source in the other buffer.
    const int target = framesDecoded & 1;
    const int bufferOffset = target == 0 ? bufferDistance : -bufferDistance;
    // Pictures four times as wide as high store motion in units of two pixels.
    const int step = streamWidth == streamHeight * 4 ? 2 : 1;
    for (int b = 0; b < 256; b++) {
        const int dy = meanY - 8 + (b & 15);
        const int dx = meanX - 8 + (b >> 4);
        // With means of 0, byte 0x88 copies from the same place; 0x9A has dx 1 and dy 2, so its
        // source is two rows up and one pixel to the left.
        motionTable[b] = bufferOffset - dy * rowSize * step - dx * step;
    }
    uint32_t* base = pixels + (target ? bufferDistance : 0);
    const uint32_t* sourceBase = pixels + (target ? 0 : bufferDistance);

    int position = 0;
    const int end = chunkSize;
    uint32_t codes = 0;
    int codesLeft = 0;
    bool shortData = false;
    // Codes come eight to a 16-bit word, highest bits first: 0xB400 yields 2, 3, 1 and then zeros.
    // Since 0 is also a valid code, callers must test shortData.
    auto nextCode = [&]() -> int {
        if (codesLeft == 0) {
            if (position + 2 > end) {
                shortData = true;
                return 0;
            }
            codes = ReadLittleUInt16(data + position);
            position += 2;
            codesLeft = 8;
        }
        codesLeft--;
        return static_cast<int>((codes >> (2 * codesLeft)) & 3);
    };
    // Shares position with nextCode, because the argument bytes lie in the stream between the code
    // words.
    auto nextByte = [&]() -> int {
        if (position >= end) {
            shortData = true;
            return 0;
        }
        return data[position++];
    };
    // The source cell is packed, size pixels to a row, while the destination steps by whole
    // picture rows.
    auto paint = [&](int cell, const uint32_t* src, int size) {
        uint32_t* dest = base + cell;
        for (int row = 0; row < size; row++) {
            memcpy(dest + row * rowSize, src + row * size, static_cast<size_t>(size) * 4);
        }
    };

    // Steps from one 8x8 cell to the next; entries i + 1 to i + 4 are its quadrants.
    for (int i = 0; cellList[i] != -1 && !shortData; i += 5) {
        const int cell8 = cellList[i];
        const int code = nextCode();
        if (shortData) {
            break;
        }
        if (code == 1) {
            const int b = nextByte();
            if (!shortData) {
                MotionCopy(base, cell8, 8, motionTable[b], sourceBase);
            }
        } else if (code == 2) {
            const int b = nextByte();
            if (!shortData) {
                paint(cell8, roq->vq8[b], 8);
            }
        } else if (code == 3) {
            for (int q = 1; q <= 4 && !shortData; q++) {
                const int cell4 = cellList[i + q];
                const int sub = nextCode();
                if (shortData) {
                    break;
                }
                if (sub == 1) {
                    const int b = nextByte();
                    if (!shortData) {
                        MotionCopy(base, cell4, 4, motionTable[b], sourceBase);
                    }
                } else if (sub == 2) {
                    const int b = nextByte();
                    if (!shortData) {
                        paint(cell4, roq->vq4[b], 4);
                    }
                } else if (sub == 3) {
                    int entries[4];
                    for (int k = 0; k < 4; k++) {
                        entries[k] = nextByte();
                    }
                    // One test covers the four reads, as nextByte keeps returning 0 once the data
                    // has run out.
                    if (shortData) {
                        break;
                    }
                    for (int k = 0; k < 4; k++) {
                        const int offset = cell4 + (k >> 1) * 2 * rowSize + (k & 1) * 2;
                        paint(offset, roq->vq2[entries[k]], 2);
                    }
                }
            }
        }
    }
    // The cells painted so far stay, and the partial frame still becomes the current picture.
    if (shortData) {
        Damaged("frame data shorter than its codes");
    }
    currentPicture = base;
    // The second frame goes into the other buffer; without this copy its unchanged cells would not
    // show the first frame.
    if (framesDecoded == 0) {
        memcpy(pixels + bufferDistance, pixels, static_cast<size_t>(bufferDistance) * 4);
    }
    framesDecoded++;
}

// Fills both buffers with the first picture, so the next frame can leave cells as they are or copy
// them by motion.
void vxCinematicLocal::DecodeJpeg(const byte* data) {
    if (!pixels) {
        Damaged("a JPEG frame before the stream information");
        return;
    }
    jpeg_decompress_struct cinfo;
    jpegErrorManager_t err;
    // This fills in the default handlers, so the two replacements have to come after it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.output_message = JpegSilence;
    // Only plain data lives across the jump.
    volatile bool ok = false;
    // A libjpeg error returns here a second time with 1, skips the block with ok still false and
    // goes on to the cleanup.
    if (setjmp(err.setjmpBuffer) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(chunkSize));
        jpeg_read_header(&cinfo, TRUE);
        // These settings belong between the two calls: jpeg_read_header sets the defaults and
        // jpeg_start_decompress fixes them.
        cinfo.out_color_space = JCS_RGB;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.dither_mode = JDITHER_NONE;
        jpeg_start_decompress(&cinfo);
        // The picture must be the stream's size: it fills the frame buffer exactly.
        if (static_cast<int>(cinfo.output_width) == streamWidth &&
            static_cast<int>(cinfo.output_height) == streamHeight && cinfo.output_components == 3) {
            // The width equals streamWidth, a 16-bit value, so a row of three bytes per pixel
            // fits.
            byte row[3 * 65536];
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW rows[1] = {row};
                // Taken before the read, which advances output_scanline.
                const int y = static_cast<int>(cinfo.output_scanline);
                jpeg_read_scanlines(&cinfo, rows, 1);
                // Stored bottom-up: the first row becomes the buffer's last.
                uint32_t* dest = pixels + static_cast<size_t>(streamHeight - 1 - y) * rowSize;
                for (int x = 0; x < streamWidth; x++) {
                    dest[x] = PackPixel(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
                }
            }
            jpeg_finish_decompress(&cinfo);
            ok = true;
        }
    }
    // Reached on success, on a wrong size and after an error, so the decoder's memory is released
    // in each case.
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        Damaged("a JPEG frame that does not decode to the stream's size");
        return;
    }
    memcpy(pixels + bufferDistance, pixels, static_cast<size_t>(bufferDistance) * 4);
    currentPicture = pixels;
    framesDecoded++;
}

// Reads chunks until a picture is decoded; stops at the end of a file that does not loop, and
// when looping streams come round twice without a picture.
void vxCinematicLocal::ReadUntilPicture() {
    const int firstRestart = restarts;
    while (!currentPicture && (status == FMV_PLAY || status == FMV_LOOPED)) {
        ReadOneChunk();
        // One rewind is normal when reading began mid-stream; a second means a full pass gave no
        // picture, and without this test the loop would not end.
        if (restarts - firstRestart > 1) {
            Damaged("no picture in the whole stream");
        }
    }
}

// The image is not copied: it points into the frame buffers, which later decoding overwrites and
// Close frees.
vxCinematicFrame vxCinematicLocal::Frame() const {
    vxCinematicFrame frame = {0, 0, nullptr, status};
    if (currentPicture) {
        frame.imageWidth = frameWidth;
        frame.imageHeight = frameHeight;
        frame.image = reinterpret_cast<const unsigned char*>(currentPicture);
    }
    return frame;
}

// Gives the picture for a time. Frames build on earlier ones, so going forward decodes each frame
// between, and going back rewinds to the first picture and leaves later calls to catch up.
vxCinematicFrame vxCinematicLocal::ImageForTime(int milliseconds) {
    const vxCinematicFrame empty = {0, 0, nullptr, 0};
    if (r_skipROQ.GetBool() || status == FMV_IDLE || status == FMV_EOF || !file) {
        return empty;
    }
    const int time = milliseconds < 0 ? 0 : milliseconds;
    if (startTime == -1) {
        Restart();
        startTime = time;
        frameNumber = 0;
    } else if (!currentPicture) {
        startTime = time;
        frameNumber = 0;
    } else {
        // At 30 frames a second, 510 ms after the start gives 15.3, hence frame 15.
        frameNumber = vxMath::FloatToIntSat(static_cast<float>(time - startTime) * frameRate * 0.001f);
        if (frameNumber < 0) {
            frameNumber = 0;
        }
    }

    if (frameNumber < framesDecoded) {
        Restart();
        currentPicture = nullptr;
        // Replaces the FMV_LOOPED set by Restart, which would move startTime below.
        status = FMV_PLAY;
        ReadUntilPicture();
    } else if (!currentPicture) {
        ReadUntilPicture();
    } else if (frameNumber != framesDecoded) {
        // Also stops when the stream rewinds or ends, since status then changes.
        while (status == FMV_PLAY && framesDecoded != frameNumber) {
            ReadOneChunk();
        }
        if (status == FMV_EOF && !looping) {
            // The last picture is handed out once, marked idle; later calls return nothing until
            // ResetTime.
            status = FMV_IDLE;
            vxCinematicFrame frame = Frame();
            frame.status = FMV_IDLE;
            return frame;
        }
    }
    // The stream came round, so frames are counted from this time on. A picture still held is
    // shown for this call.
    if (status == FMV_LOOPED) {
        status = FMV_PLAY;
        if (currentPicture) {
            startTime = time;
            return Frame();
        }
        ReadUntilPicture();
        startTime = time;
    }
    if (status == FMV_EOF) {
        if (!looping) {
            status = FMV_IDLE;
        } else if (!warned) {
            // Not done for a damaged stream, which would run into the same damage again.
            Restart();
            currentPicture = nullptr;
            status = FMV_PLAY;
            ReadUntilPicture();
            startTime = time;
        }
    }
    if (!currentPicture) {
        vxCinematicFrame frame = empty;
        frame.status = status;
        return frame;
    }
    return Frame();
}

}  // namespace

// The base class plays nothing: opening fails and the picture is empty.
bool vxCinematic::InitFromFile(const char*, bool) { return false; }
int vxCinematic::AnimationLength() { return 0; }
vxCinematicFrame vxCinematic::ImageForTime(int) { return {0, 0, nullptr, 0}; }
void vxCinematic::Close() {}
void vxCinematic::ResetTime(int) {}

// No pointer is kept here, so the object belongs to the caller.
vxCinematic* vxCinematic::Alloc() { return new vxCinematicLocal; }

// Has to run before any InitFromFile; further calls do nothing until ShutdownCinematic.
void vxCinematic::InitCinematic() {
    if (roq) {
        return;
    }
    roq = new roqTables_t;
    roq->chunkBuffer = static_cast<byte*>(Mem_ClearedAlloc(ROQ_CHUNK_BUFFER));
    // Cleared so that a frame arriving before any codebook paints zeros.
    memset(roq->vq2, 0, sizeof(roq->vq2));
    memset(roq->vq4, 0, sizeof(roq->vq4));
    memset(roq->vq8, 0, sizeof(roq->vq8));
    for (int i = 0; i < 256; i++) {
        const float x = static_cast<float>(2 * i - 255);
        // The 32 is half of the 64 scale and rounds the later shift. Of the two green tables only
        // VG has it, because both are added into one sum. UB[255] is 14619, which adds about 228
        // to blue.
        roq->UB[i] = static_cast<int>(x * 57.204f + 32.0f);
        roq->VR[i] = static_cast<int>(x * 45.364f + 32.0f);
        roq->UG[i] = static_cast<int>(x * -11.51248f);
        roq->VG[i] = static_cast<int>(x * -23.35248f + 32.0f);
        roq->YY[i] = (i << 6) | (i >> 2);
    }
}

// The players share these tables and use them without a check, so none may decode after this until
// InitCinematic runs again.
void vxCinematic::ShutdownCinematic() {
    if (!roq) {
        return;
    }
    Mem_Free(roq->chunkBuffer);
    delete roq;
    roq = nullptr;
}
