// Opening and reading sound files whole: RIFF/WAVE PCM, OGG Vorbis and MP3.
#include "sound/WaveFile.h"

#include <cstring>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/Threads.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "sound/Mp3Stream.h"
#include "sound/SoundSystemLocal.h"
#include "sound/StbVorbis.h"

// Opens a sound as RIFF/WAVE PCM, OGG Vorbis or MP3 and delivers it through one Read, whichever
// source is behind it. Open resets the object and picks the format by which files exist; the
// chosen opener then fills format and the counts and leaves one source in place, either a decoder
// over an in-memory copy or an open file. Read, Seek and Close branch on which of those sources is
// set. Work on a decoder, from opening to closing, runs inside CRITICAL_SECTION_DECODERS, which
// also covers the shared arena list behind Vorbis streams.
static const uint32_t ID_RIFF = 0x46464952;  // "RIFF" as a little-endian word
static const uint32_t ID_WAVE = 0x45564157;
// Chunk ids compare as little-endian words, first letter in the lowest byte: "fmt " is 66 6d 74 20
// in the file, so 0x20746d66 here, trailing space included.
static const uint32_t ID_FMT = 0x20746d66;
static const uint32_t ID_DATA = 0x61746164;

// MP3 values are read in pieces of one frame's worth.
static const int MP3_READ_PIECE = 2304;

vxWaveFile::vxWaveFile()
    : file(nullptr), oggHandle(nullptr), oggData(nullptr), oggArena(nullptr), mp3State(nullptr), mp3Data(nullptr) {
    // Clear leaves the pointers alone, so the initialiser list has to null them; otherwise the
    // first Close would release garbage.
    Clear();
}

void vxWaveFile::Clear() {
    memset(&format, 0, sizeof(format));
    memset(formatPad, 0, sizeof(formatPad));
    memset(&chunk, 0, sizeof(chunk));
    memset(&riffChunk, 0, sizeof(riffChunk));
    valueCount = byteCount = dataStart = fileTime = 0;
    noSwap = false;
}

// Returns -1 so that an opener can warn and leave in one statement. The warning uses fileName, so
// each opener sets that first; it survives Close.
int vxWaveFile::Fail(const char* reason) {
    common->Warning("sound file '%s': %s", fileName.c_str(), reason);
    return -1;
}

// A length of 0 counts as existing, so an empty .ogg is still chosen and then refused by
// ReadWholeFile rather than passed over for the .wav.
static bool FileExists(const vxStr& name) { return fileSystem->ReadFile(name.c_str(), nullptr, nullptr) >= 0; }

int vxWaveFile::Open(const char* name, vxWaveFormat* formatOut) {
    // Close must come before a new open, because the openers overwrite the source pointers without
    // releasing what they held.
    Close();
    Clear();
    if (!name) {
        return -1;
    }
    // For "a.wav" the order is a.ogg, a.wav, a.mp3: a compressed .ogg wins even when the .wav is
    // there, while the .mp3 is looked for only when the .wav is missing.
    vxStr other = name;
    other.SetFileExtension(".ogg");
    if (FileExists(other)) {
        return OpenVorbis(other.c_str(), formatOut);
    }
    other.SetFileExtension(".wav");
    if (!FileExists(other)) {
        other.SetFileExtension(".mp3");
        if (FileExists(other)) {
            return OpenMP3(other.c_str(), formatOut);
        }
    }
    // Opens the name as it was given, not the .wav name tested above. This is also the path when
    // no candidate exists, and then OpenRIFF returns -1 without a warning.
    return OpenRIFF(name, formatOut);
}

int vxWaveFile::OpenRIFF(const char* name, vxWaveFormat* formatOut) {
    fileName = name;
    memset(&format, 0, sizeof(format));
    file = fileSystem->OpenFileRead(name);
    if (!file) {
        valueCount = 0;
        return -1;
    }
    if (file->Length() <= 0) {
        Close();
        return Fail("empty file");
    }
    // The comma expression takes the timestamp between the two steps, once the format is accepted
    // and while the file is still open. Both steps warn for themselves, so no second warning is
    // given here.
    if (!ReadFormatChunk() || (fileTime = file->Timestamp(), !FindDataChunk())) {
        Close();
        return -1;
    }
    // FindDataChunk has replaced the "fmt " entry in chunk with the "data" one, and has left the
    // file just past its header, so Read can start without a Seek.
    byteCount = static_cast<int>(chunk.size);
    valueCount = byteCount / 2;
    if (formatOut) {
        *formatOut = format;
    }
    return 0;
}

static uint32_t Little32(const byte* b) { return ReadLittleUInt32(b); }

bool vxWaveFile::ReadFormatChunk() {
    memset(&format, 0, sizeof(format));
    byte header[12];
    if (file->Read(header, 12) != 12) {
        Fail("cut RIFF header");
        return false;
    }
    riffChunk.id = Little32(header);
    riffChunk.size = Little32(header + 4);
    riffChunk.formType = Little32(header + 8);
    riffChunk.dataOffset = 12;
    if (riffChunk.id != ID_RIFF || riffChunk.formType != ID_WAVE) {
        Fail("not a RIFF WAVE file");
        return false;
    }
    // Headers are read back to back, so "fmt " must come first.
    byte piece[8];
    for (;;) {
        if (file->Read(piece, 8) != 8) {
            Fail("no \"fmt \" chunk");
            return false;
        }
        chunk.id = Little32(piece);
        chunk.size = Little32(piece + 4);
        if (chunk.id == ID_FMT) {
            break;
        }
    }
    // Offset of the chunk's body, from which FindDataChunk starts its walk. With "fmt " right
    // after the 12-byte RIFF header this is 12 + 8 = 20.
    chunk.dataOffset = static_cast<uint32_t>(file->Tell());
    byte body[16];
    // A body longer than 16 bytes is accepted; the extra bytes are not read, and FindDataChunk
    // steps over them by using chunk.size.
    if (chunk.size < 16 || file->Read(body, 16) != 16) {
        Fail("cut \"fmt \" chunk");
        return false;
    }
    format.wFormatTag = ReadLittleUInt16(body);
    format.nChannels = ReadLittleUInt16(body + 2);
    format.nSamplesPerSec = Little32(body + 4);
    format.nAvgBytesPerSec = Little32(body + 8);
    format.nBlockAlign = ReadLittleUInt16(body + 12);
    format.wBitsPerSample = ReadLittleUInt16(body + 14);
    if (format.wFormatTag != WAVE_FORMAT_TAG_PCM) {
        common->Warning("sound file '%s': format tag %d is not PCM", fileName.c_str(), format.wFormatTag);
        return false;
    }
    format.cbSize = 0;
    return true;
}

// Walks the chunks that follow "fmt " to the "data" chunk, whose size must fit in the file.
bool vxWaveFile::FindDataChunk() {
    const int64_t length = file->Length();
    // RIFF pads odd-sized chunks to an even offset, hence the added low bit. A 16-byte "fmt " body
    // at 20 gives 36, the next chunk header. The sum is 64-bit because a size field near 4 GB
    // would wrap in 32 bits and send the walk backwards.
    int64_t position = static_cast<int64_t>(chunk.dataOffset) + chunk.size + (chunk.size & 1);
    byte piece[8];
    while (position + 8 <= length) {
        if (file->Seek(static_cast<int>(position), SEEK_FROM_START) != 0 || file->Read(piece, 8) != 8) {
            break;
        }
        const uint32_t id = Little32(piece);
        const uint32_t size = Little32(piece + 4);
        if (id == ID_DATA) {
            // Samples start after the 8-byte chunk header: a header at 36 gives 44.
            dataStart = static_cast<int>(position + 8);
            // Compared in 64 bits so that a size above 0x7fffffff cannot turn negative and pass.
            // Once it passes, the size also fits the int that OpenRIFF stores in byteCount.
            if (static_cast<int64_t>(size) > length - dataStart) {
                common->Warning("sound file '%s': data chunk of %u bytes runs past the end of the file (%d bytes left)",
                                fileName.c_str(), size, static_cast<int>(length - dataStart));
                return false;
            }
            if (format.wBitsPerSample == 16 && (size & 1)) {
                common->Warning("sound file '%s': odd data size %u for 16-bit samples", fileName.c_str(), size);
                return false;
            }
            chunk.id = id;
            chunk.size = size;
            chunk.dataOffset = static_cast<uint32_t>(dataStart);
            return true;
        }
        position += 8 + static_cast<int64_t>(size) + (size & 1);
    }
    // Reached when the chunks run out and also when a seek or read fails on the way.
    Fail("no \"data\" chunk");
    return false;
}

// Reads the whole file; null and 0 on failure, warned.
byte* vxWaveFile::ReadWholeFile(const char* name, int& length) {
    void* buffer = nullptr;
    length = fileSystem->ReadFile(name, &buffer, &fileTime);
    // A negative length means the read itself failed, which is why the two cases get different
    // messages.
    if (length <= 0 || !buffer) {
        fileSystem->FreeFile(buffer);
        Fail(length == 0 ? "empty file" : "cannot be read");
        return nullptr;
    }
    // The file system's buffer goes straight back to it, so the caller gets its own copy and must
    // release it with Mem_Free. The decoders read from this copy for as long as they are open.
    byte* copy = static_cast<byte*>(Mem_Alloc(length));
    if (copy) {
        memcpy(copy, buffer, static_cast<size_t>(length));
    }
    fileSystem->FreeFile(buffer);
    return copy;
}

// Opens the raw file again for Read to deliver its bytes.
static vxFile* OpenRaw(const char* name, int& byteCount) {
    vxFile* f = fileSystem->OpenFileRead(name);
    byteCount = f ? f->Length() : 0;
    return f;
}

// Opens the stream even when it will only be handed over raw, since the rate, channels and decoded
// length come from the decoder. On failure the data copy is freed here; on success it is either
// freed or kept in oggData.
int vxWaveFile::OpenVorbis(const char* name, vxWaveFormat* formatOut) {
    fileName = name;
    if (formatOut) {
        memset(formatOut, 0, sizeof(*formatOut));
    }
    int length = 0;
    byte* data = ReadWholeFile(name, length);
    if (!data) {
        return -1;
    }
    Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
    int error = 0;
    stb_vorbis* handle = OpenVorbisStream(data, length, &error, &oggArena);
    if (!handle) {
        Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
        Mem_Free(data);
        common->Warning("sound file '%s': not an OGG Vorbis stream (stb_vorbis error %d)", name, error);
        return -1;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(handle);
    unsigned int frames = stb_vorbis_stream_length_in_samples(handle);
    if (frames == 0) {
        // stb_vorbis clears its stored error when it is read, so an unknown length does not leave
        // one behind for later calls. The open goes on with a count of 0.
        stb_vorbis_get_error(handle);
    }
    // The limit keeps byteCount in range: 0x3fffffff values of 2 bytes are 0x7ffffffe bytes, just
    // under the int maximum. The product is taken in 64 bits so the test itself cannot overflow.
    if (info.channels <= 0 || static_cast<int64_t>(frames) * info.channels > 0x3fffffff) {
        CloseVorbisStream(handle, &oggArena);
        Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
        Mem_Free(data);
        return Fail("stream length out of range");
    }
    format.nSamplesPerSec = info.sample_rate;
    format.nChannels = static_cast<uint16_t>(info.channels);
    format.wBitsPerSample = 16;
    valueCount = static_cast<int>(frames) * info.channels;
    if (s_realTimeDecoding.GetBool()) {
        CloseVorbisStream(handle, &oggArena);
        Mem_Free(data);
        format.wFormatTag = WAVE_FORMAT_TAG_OGG;
        // Here byteCount is the compressed file's size, while valueCount still counts decoded
        // values, so the two are not related by a factor of 2.
        file = OpenRaw(name, byteCount);
    } else {
        // The members now own the stream and its data, and CloseVorbis releases them.
        oggHandle = handle;
        oggData = data;
        format.wFormatTag = WAVE_FORMAT_TAG_PCM;
        byteCount = valueCount * 2;
    }
    if (formatOut) {
        *formatOut = format;
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
    // Decoded values are already in host order, and raw compressed bytes must not be swapped in
    // pairs.
    noSwap = true;
    return 0;
}

int vxWaveFile::OpenMP3(const char* name, vxWaveFormat* formatOut) {
    fileName = name;
    if (formatOut) {
        memset(formatOut, 0, sizeof(*formatOut));
    }
    int length = 0;
    byte* data = ReadWholeFile(name, length);
    if (!data) {
        return -1;
    }
    Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
    vxMp3Stream* stream = new vxMp3Stream;
    const int error = stream->Open(data, length);
    if (error != MP3_ERROR_NONE) {
        delete stream;
        Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
        Mem_Free(data);
        common->Warning("Opening MP3 file '%s' with minimp3 failed: %s\n", name, Mp3ErrorName(error));
        return -1;
    }
    // Two counts: the frame headers' length, and what reading the stream through gives.
    const int channels = stream->Channels();
    int frames = stream->ScanLength();
    short piece[MP3_READ_PIECE];
    int64_t readValues = 0;
    int readError = MP3_ERROR_NONE;
    // Decodes the stream once and throws the samples away, just to count them; this makes opening
    // cost a full decode.
    for (;;) {
        int got = 0;
        readError = stream->Read(piece, MP3_READ_PIECE, got);
        readValues += got;
        if (readError != MP3_ERROR_NONE || got == 0) {
            break;
        }
    }
    // Read counts single values, so they are divided down to frames: 2304 stereo values are 1152
    // frames.
    const int64_t readFrames = readValues / channels;
    if (readError != MP3_ERROR_NONE) {
        common->Warning("Opening MP3 file '%s' with minimp3 mp3dec_ex_read_s() failed: %s\n", name,
                        Mp3ErrorName(readError));
    } else if (readFrames > 0 && readFrames != frames) {
        common->Warning(
            "Opening MP3 file '%s' with minimp3: mp3dec_decode_frame() read %d samples, but mp3dec_ex_read() read "
            "%d samples. using mp3dec_ex_read() result\n",
            name, frames, static_cast<int>(readFrames));
        // The count from reading wins because Read will deliver that many. After a read error, or
        // when nothing was read, the scanned length stays.
        frames = static_cast<int>(readFrames);
    }
    if (frames == 0) {
        common->Warning("Couldn't get sound length of '%s' with minimp3: %d\n", name, 0);
    }
    // The counting loop left the stream at its end; without the rewind the first Read would
    // deliver nothing.
    stream->Seek(0);
    stream->SetError(MP3_ERROR_NONE);
    if (static_cast<int64_t>(frames) * channels > 0x3fffffff) {
        delete stream;
        Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
        Mem_Free(data);
        return Fail("stream length out of range");
    }
    format.wBitsPerSample = 16;
    format.nSamplesPerSec = static_cast<uint32_t>(stream->Rate());
    format.nChannels = static_cast<uint16_t>(channels);
    valueCount = frames * channels;
    if (s_realTimeDecoding.GetBool()) {
        delete stream;
        Mem_Free(data);
        format.wFormatTag = WAVE_FORMAT_TAG_MP3;
        file = OpenRaw(name, byteCount);
    } else {
        mp3State = stream;
        mp3Data = data;
        format.wFormatTag = WAVE_FORMAT_TAG_PCM;
        byteCount = valueCount * 2;
    }
    if (formatOut) {
        *formatOut = format;
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
    noSwap = true;
    return 0;
}

int vxWaveFile::Read(void* buffer, int bytes, int* bytesRead) {
    int delivered = -1;
    if (oggHandle) {
        // Sizes are bytes outside and 16-bit values inside, so an odd byte count is rounded down.
        delivered = buffer ? ReadVorbis(static_cast<short*>(buffer), bytes / 2) : -1;
    } else if (mp3State) {
        delivered = ReadMP3(static_cast<short*>(buffer), bytes / 2);
    } else if (file && buffer && bytes >= 0) {
        delivered = file->Read(buffer, bytes);
        // The stored values are little-endian; only a big-endian host turns them.
        if (!noSwap && delivered > 0) {
            LittleRevBytes(buffer, 2, delivered / 2);
        }
    }
    if (bytesRead) {
        *bytesRead = delivered;
    }
    return delivered;
}

int vxWaveFile::ReadVorbis(short* buffer, int values) {
    Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
    const int channels = format.nChannels;
    int done = 0;
    while (done < values) {
        // The library takes room in values but returns frames per channel, hence the
        // multiplication below. With 2 channels and room for 5 values it gives 2 frames, then 0
        // for the single value left, and the loop ends with 4.
        const int frames = stb_vorbis_get_samples_short_interleaved(oggHandle, channels, buffer + done, values - done);
        if (frames <= 0) {
            break;
        }
        done += frames * channels;
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
    return done * 2;
}

int vxWaveFile::ReadMP3(short* buffer, int values) {
    if (!buffer) {
        mp3State->SetError(MP3_ERROR_PARAM);
        common->Warning("vxWaveFile::ReadMP3() mp3dec_ex_read() %d shorts failed: %s\n", values, "PARAM");
        return -1;
    }
    Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
    int done = 0;
    int error = MP3_ERROR_NONE;
    while (done < values) {
        // A request for 5000 values is read as 2304, 2304 and 392.
        const int ask = values - done < MP3_READ_PIECE ? values - done : MP3_READ_PIECE;
        int got = 0;
        error = mp3State->Read(buffer + done, ask, got);
        done += got;
        if (got == 0 || error != MP3_ERROR_NONE) {
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
    // An error counts only if it left the request short. A plain end of stream returns the smaller
    // byte count, 0 once nothing is left.
    if (done < values && error != MP3_ERROR_NONE) {
        common->Warning("vxWaveFile::ReadMP3() mp3dec_ex_read() %d shorts failed: %s\n", values, Mp3ErrorName(error));
        return -1;
    }
    return done * 2;
}

int vxWaveFile::Seek(int offset) {
    if (oggHandle) {
        common->FatalError("vxWaveFile::Seek: cannot seek on an OGG file\n");
    }
    if (mp3State) {
        common->FatalError("vxWaveFile::Seek: cannot seek on an MP3 file\n");
    }
    if (!file) {
        return -1;
    }
    // Offsets count from the first sample byte: with dataStart 44, offset 100 is file position
    // 144. For a raw .ogg or .mp3 dataStart is 0, so they count from the start of the file. A file
    // already in place is not moved.
    if (file->Tell() != dataStart + offset) {
        file->Seek(dataStart + offset, SEEK_FROM_START);
    }
    return 0;
}

void vxWaveFile::CloseVorbis() {
    Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
    // The stream goes before oggData, since it reads from that memory. The lock is needed because
    // closing returns the arena to the shared list.
    CloseVorbisStream(oggHandle, &oggArena);
    Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
    oggHandle = nullptr;
    Mem_Free(oggData);
    oggData = nullptr;
}

void vxWaveFile::CloseMP3() {
    Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
    // As with Vorbis, the decoder is deleted before the data it was opened on.
    delete mp3State;
    Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
    mp3State = nullptr;
    Mem_Free(mp3Data);
    mp3Data = nullptr;
}

// Can be called repeatedly, as each source is nulled once released. The format, counts and file
// name stay readable until the next Open.
int vxWaveFile::Close() {
    if (oggHandle) {
        CloseVorbis();
    }
    if (mp3State) {
        CloseMP3();
    }
    if (file) {
        fileSystem->CloseFile(file);
        file = nullptr;
    }
    return 0;
}
