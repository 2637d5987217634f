// MP3 streams over memory through libmpg123.
#include "sound/Mp3Stream.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <mutex>

// Decodes MP3 data held in memory by letting libmpg123 read it through two callbacks that move a
// position within the caller's bytes. Open must succeed before Read, Seek or ScanLength can do
// anything useful; without a handle they return a parameter error or a length of 0. Library codes
// are folded into the sound code's few error values, and Fail stores the result in the stream.
// Close leaves that stored error in place, so the reason for a failed Open can still be asked for
// afterwards.
const char* Mp3ErrorName(int error) {
    switch (error) {
        case MP3_ERROR_PARAM: return "PARAM";
        case MP3_ERROR_MEMORY: return "MEMORY";
        case MP3_ERROR_IOERROR: return "IOERROR";
        case MP3_ERROR_USER: return "USER";
        case MP3_ERROR_DECODE: return "DECODE";
        default: return "No Error";
    }
}

// libmpg123's many codes folded into the five the messages name.
static int FoldError(int code) {
    // The end of the stream and a format notice are not failures, so they fold to no error. Codes
    // not listed, the generic MPG123_ERR among them, count as decode errors.
    switch (code) {
        case MPG123_OK:
        case MPG123_DONE:
        case MPG123_NEW_FORMAT: return MP3_ERROR_NONE;
        case MPG123_BAD_OUTFORMAT:
        case MPG123_BAD_CHANNEL:
        case MPG123_BAD_RATE:
        case MPG123_BAD_PARAM:
        case MPG123_BAD_BUFFER:
        case MPG123_BAD_HANDLE:
        case MPG123_BAD_RVA:
        case MPG123_BAD_TYPES:
        case MPG123_BAD_BAND:
        case MPG123_ERR_NULL:
        case MPG123_BAD_WHENCE:
        case MPG123_BAD_PARS:
        case MPG123_BAD_INDEX_PAR:
        case MPG123_NULL_BUFFER:
        case MPG123_NULL_POINTER:
        case MPG123_BAD_KEY:
        case MPG123_BAD_VALUE: return MP3_ERROR_PARAM;
        case MPG123_ERR_16TO8TABLE:
        case MPG123_OUT_OF_MEM:
        case MPG123_NO_BUFFERS: return MP3_ERROR_MEMORY;
        case MPG123_ERR_READER:
        case MPG123_NO_SEEK_FROM_END:
        case MPG123_BAD_FILE:
        case MPG123_NO_SEEK:
        case MPG123_NO_READER:
        case MPG123_NO_RELSEEK:
        case MPG123_LSEEK_FAILED:
        case MPG123_BAD_CUSTOM_IO:
        case MPG123_LFS_OVERFLOW: return MP3_ERROR_IOERROR;
        default: return MP3_ERROR_DECODE;
    }
}

// Read callback: copies at most what is left and returns 0 at the end, which the library takes as
// the end of the data. The comparison with bytes is made unsigned only once left is known to be
// positive.
static mpg123_ssize_t ReadMemory(void* stream, void* buffer, size_t bytes) {
    vxMp3Stream::memory_t* m = static_cast<vxMp3Stream::memory_t*>(stream);
    int64_t left = m->size - m->position;
    if (left <= 0) {
        return 0;
    }
    if (static_cast<uint64_t>(left) > bytes) {
        left = static_cast<int64_t>(bytes);
    }
    memcpy(buffer, m->data + m->position, static_cast<size_t>(left));
    m->position += left;
    return static_cast<mpg123_ssize_t>(left);
}

static off_t SeekMemory(void* stream, off_t offset, int whence) {
    vxMp3Stream::memory_t* m = static_cast<vxMp3Stream::memory_t*>(stream);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = m->position;
    } else if (whence == SEEK_END) {
        base = m->size;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // The end itself is a valid target, but anything outside the data returns -1 and leaves the
    // position unmoved. With size 1000, SEEK_END and -128 gives 872, while SEEK_END and 1 is
    // refused.
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > m->size) {
        return -1;
    }
    m->position = target;
    return static_cast<off_t>(target);
}

// mpg123_init is needed once by older library versions.
static bool InitLibrary() {
    // The result is kept along with the flag, so if the one initialization fails, each later Open
    // fails too.
    static std::once_flag once;
    static int result = MPG123_OK;
    std::call_once(once, [] { result = mpg123_init(); });
    return result == MPG123_OK;
}

vxMp3Stream::vxMp3Stream() : handle(nullptr), memory{nullptr, 0, 0}, channels(0), rate(0), error(0) {}

int vxMp3Stream::Fail(int mpg123Code) {
    error = FoldError(mpg123Code);
    // Fail is called only when something went wrong, so a code that folds to no error is still
    // reported as a decode error.
    if (error == MP3_ERROR_NONE) {
        error = MP3_ERROR_DECODE;
    }
    return error;
}

int vxMp3Stream::Open(const unsigned char* bytes, int byteCount) {
    // Closing first lets an open stream be opened again on other bytes without leaking the old
    // handle.
    Close();
    error = MP3_ERROR_NONE;
    if (!bytes || byteCount <= 0) {
        return error = MP3_ERROR_PARAM;
    }
    if (!InitLibrary()) {
        return error = MP3_ERROR_MEMORY;
    }
    int code = MPG123_OK;
    handle = mpg123_new(nullptr, &code);
    if (!handle) {
        return Fail(code);
    }
    memory = {bytes, byteCount, 0};
    // Quiet: bad files are reported through our warnings, not on stderr.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // The default formats are cleared and only signed 16-bit output is allowed, at each rate the
    // library supports. Read relies on this when it counts two bytes per value.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; i++) {
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    code = mpg123_replace_reader_handle(handle, ReadMemory, SeekMemory, nullptr);
    if (code == MPG123_OK) {
        // The library keeps this pointer for its callbacks, so the member must not move while the
        // handle is open; the deleted copy operations help keep it so. No cleanup callback is
        // given because the bytes belong to the caller.
        code = mpg123_open_handle(handle, &memory);
    }
    long fileRate = 0;
    int fileChannels = 0, encoding = 0;
    if (code == MPG123_OK) {
        // Asking for the format makes the library parse up to the first frame, so data without
        // MPEG audio fails here and not at the first Read.
        code = mpg123_getformat(handle, &fileRate, &fileChannels, &encoding);
    }
    if (code != MPG123_OK) {
        // MPG123_ERR only says that the handle holds the real code, which must be fetched before
        // Close deletes the handle.
        const int failure = code == MPG123_ERR ? mpg123_errcode(handle) : code;
        Close();
        return Fail(failure == MPG123_OK ? MPG123_ERR : failure);
    }
    rate = static_cast<int>(fileRate);
    channels = fileChannels;
    return MP3_ERROR_NONE;
}

void vxMp3Stream::Close() {
    if (handle) {
        mpg123_close(handle);
        mpg123_delete(handle);
        handle = nullptr;
    }
    memory = {nullptr, 0, 0};
    channels = rate = 0;
}

int vxMp3Stream::ScanLength() {
    if (!handle) {
        return 0;
    }
    // The scan and length count frames, so the saved position is in frames too and can be handed
    // straight back to the seek below.
    const off_t at = mpg123_tell(handle);
    if (mpg123_scan(handle) != MPG123_OK) {
        return 0;
    }
    const off_t length = mpg123_length(handle);
    mpg123_seek(handle, at < 0 ? 0 : at, SEEK_SET);
    // The library reports an unknown length as a negative value. A length that does not fit an int
    // is treated as unknown as well.
    if (length <= 0 || length > 0x7fffffff) {
        return 0;
    }
    return static_cast<int>(length);
}

int vxMp3Stream::Read(short* buffer, int count, int& got) {
    got = 0;
    if (!handle || !buffer || count < 0) {
        return error = MP3_ERROR_PARAM;
    }
    while (got < count) {
        size_t done = 0;
        const int code = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer + got),
                                     static_cast<size_t>(count - got) * sizeof(short), &done);
        // Values are counted before the code is looked at, because the library can deliver data
        // together with an end or error code.
        got += static_cast<int>(done / sizeof(short));
        if (code == MPG123_DONE) {
            break;
        }
        // A format notice is no failure: with the same channel count, reading simply goes on.
        if (code == MPG123_NEW_FORMAT) {
            long r = 0;
            int c = 0, e = 0;
            mpg123_getformat(handle, &r, &c, &e);
            // A change of channels mid-stream would misplace every later value.
            if (c != channels) {
                return Fail(MPG123_ERR);
            }
            continue;
        }
        if (code != MPG123_OK) {
            return Fail(code == MPG123_ERR ? mpg123_errcode(handle) : code);
        }
        // Success without any data would otherwise repeat this loop forever.
        if (done == 0) {
            break;
        }
    }
    return MP3_ERROR_NONE;
}

int vxMp3Stream::Seek(int frame) {
    if (!handle || frame < 0) {
        return error = MP3_ERROR_PARAM;
    }
    const off_t at = mpg123_seek(handle, frame, SEEK_SET);
    // A negative result is an error code in place of a position, and the generic one again needs
    // the handle's own code.
    if (at < 0) {
        return Fail(static_cast<int>(at) == MPG123_ERR ? mpg123_errcode(handle) : static_cast<int>(at));
    }
    return MP3_ERROR_NONE;
}
