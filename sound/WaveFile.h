// vxWaveFile: opens a sample's file and reads it whole for the sample cache. RIFF/WAVE PCM is
// read as it is stored; OGG Vorbis and MP3 files are either decoded while they are read or,
// with s_realTimeDecoding, handed over as their raw bytes for the decoders to stream.
#ifndef VX_SOUND_WAVEFILE_H
#define VX_SOUND_WAVEFILE_H

#include <cstdint>

#include "core/lib/Str.h"

class vxFile;
class vxMp3Stream;
struct stb_vorbis;

enum { WAVE_FORMAT_TAG_PCM = 1, WAVE_FORMAT_TAG_OGG = 2, WAVE_FORMAT_TAG_MP3 = 3 };

// The fields of a "fmt " chunk.
struct vxWaveFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

class vxWaveFile {
public:
    vxWaveFile();
    ~vxWaveFile() { Close(); }

    // Tries name.ogg, then name.wav or name.mp3, then name itself as RIFF. 0 or -1; every
    // failure on a file that exists is warned with the file's name and the reason.
    int Open(const char* name, vxWaveFormat* formatOut = nullptr);
    // Bytes delivered, or -1.
    int Read(void* buffer, int bytes, int* bytesRead = nullptr);
    // Byte offset into the data of a RIFF file; seeking a compressed stream is fatal.
    int Seek(int offset);
    int Close();

    int ValueCount() const { return valueCount; }
    int ByteCount() const { return byteCount; }
    int Timestamp() const { return fileTime; }
    // The file Open settled on: the .ogg or .mp3 beside a .wav name, or the name itself.
    const char* FileName() const { return fileName.c_str(); }

private:
    struct chunk_t {
        uint32_t id;
        uint32_t size;
        uint32_t formType;
        uint32_t dataOffset;
    };

    vxWaveFormat format;
    byte formatPad[10];
    vxFile* file;
    chunk_t chunk;
    chunk_t riffChunk;
    int valueCount;
    int byteCount;
    int dataStart;
    int fileTime;
    stb_vorbis* oggHandle;
    byte* oggData;
    char* oggArena;  // the stream's allocations
    bool noSwap;
    vxMp3Stream* mp3State;
    byte* mp3Data;
    vxStr fileName;  // for the warnings

    void Clear();
    byte* ReadWholeFile(const char* name, int& length);
    int OpenVorbis(const char* name, vxWaveFormat* formatOut);
    int OpenMP3(const char* name, vxWaveFormat* formatOut);
    int OpenRIFF(const char* name, vxWaveFormat* formatOut);
    bool ReadFormatChunk();
    bool FindDataChunk();
    int ReadVorbis(short* buffer, int values);
    int ReadMP3(short* buffer, int values);
    void CloseVorbis();
    void CloseMP3();
    int Fail(const char* reason);

    vxWaveFile(const vxWaveFile&) = delete;
    vxWaveFile& operator=(const vxWaveFile&) = delete;
};

#endif
