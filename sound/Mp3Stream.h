// An MP3 stream over bytes in memory, through libmpg123: 16-bit output at the file's own rate
// and channel count, sample-exact seeking and gapless lengths. Errors are reported as the
// sound code's own codes (MP3_ERROR_*), whose names the messages show.
#ifndef VX_SOUND_MP3STREAM_H
#define VX_SOUND_MP3STREAM_H

#include <cstdint>

enum {
    MP3_ERROR_NONE = 0,
    MP3_ERROR_PARAM = -1,
    MP3_ERROR_MEMORY = -2,
    MP3_ERROR_IOERROR = -3,
    MP3_ERROR_USER = -4,
    MP3_ERROR_DECODE = -5
};

// "PARAM" ... "DECODE"; "No Error" for anything else.
const char* Mp3ErrorName(int error);

struct mpg123_handle_struct;

class vxMp3Stream {
public:
    // The bytes the library reads through our callbacks.
    struct memory_t {
        const unsigned char* data;
        int64_t size;
        int64_t position;
    };

    vxMp3Stream();
    ~vxMp3Stream() { Close(); }

    // The bytes must outlive the stream. Returns MP3_ERROR_NONE or an error code.
    int Open(const unsigned char* data, int size);
    void Close();
    bool IsOpen() const { return handle != nullptr; }

    int Channels() const { return channels; }
    int Rate() const { return rate; }
    // Frames (values per channel) of the whole stream by a scan of its frame headers; 0 when
    // the length cannot be told. Keeps the read position.
    int ScanLength();
    // Reads up to count 16-bit values; got receives the values read. Returns an error code;
    // the end of the stream is not an error.
    int Read(short* buffer, int count, int& got);
    // Positions the stream at a frame (a value per channel).
    int Seek(int frame);
    // The last error the stream met, MP3_ERROR_NONE when none.
    int GetError() const { return error; }
    void SetError(int e) { error = e; }

private:
    mpg123_handle_struct* handle;
    memory_t memory;
    int channels;
    int rate;
    int error;

    int Fail(int mpg123Code);

    vxMp3Stream(const vxMp3Stream&) = delete;
    vxMp3Stream& operator=(const vxMp3Stream&) = delete;
};

#endif
