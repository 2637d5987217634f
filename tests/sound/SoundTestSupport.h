// What the sound tests share: an in-memory file system, WAV images written byte by byte, the
// fixture sines, a loopback OpenAL device that renders into memory, and a Goertzel filter to
// find a tone in rendered or decoded samples.
#ifndef VX_TESTS_SOUND_SOUNDTESTSUPPORT_H
#define VX_TESTS_SOUND_SOUNDTESTSUPPORT_H

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "tests/support/FileSystemDouble.h"

// Files by name, with a time stamp each.
class vxMemoryFileSystem : public vxFileSystemDouble {
public:
    // What ReadFile and OpenFileRead serve. Finished output goes to the separate map written, so a
    // test does not read back its own output through these calls.
    std::map<std::string, std::string> files;
    std::map<std::string, int> times;
    std::map<std::string, std::string> written;

    void Put(const std::string& name, const std::string& bytes, int time = 1) {
        files[name] = bytes;
        times[name] = time;
    }
    // Returns the size, or -1 with a time stamp of -1 and a null buffer when the name is missing.
    // A null buffer asks for the size and time only.
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        auto it = files.find(name);
        if (buffer)
            *buffer = nullptr;
        if (it == files.end()) {
            if (timestamp)
                *timestamp = -1;
            return -1;
        }
        // A file placed straight into the map without Put has no time yet, and this lookup gives
        // it 0.
        if (timestamp)
            *timestamp = times[name];
        if (buffer) {
            // One byte more than the file, set to zero, so text can be read as a C string. The
            // returned size leaves it out. The caller owns the copy and gives it back through
            // FreeFile.
            char* copy = new char[it->second.size() + 1];
            memcpy(copy, it->second.data(), it->second.size());
            copy[it->second.size()] = 0;
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    vxFile* OpenFileRead(const char* name, int, vxPack**, bool, const char*) override {
        auto it = files.find(name);
        if (it == files.end())
            return nullptr;
        return new vxFile_Memory(name, static_cast<const char*>(it->second.data()),
                                 static_cast<int>(it->second.size()));
    }
    vxFile* OpenFileWrite(const char* name, const char*) override {
        // Only one name is remembered: opening a second file before the first is closed means the
        // first is not collected.
        writing = name;
        return new vxFile_Memory(name);
    }
    void CloseFile(vxFile* f) override {
        // Only the file last opened for writing is collected. Others are just deleted, and null
        // passes through without effect.
        if (f && !writing.empty() && writing == f->GetName()) {
            vxFile_Memory* m = static_cast<vxFile_Memory*>(f);
            // The file was opened for writing and has to be switched over before its bytes can be
            // read.
            m->MakeReadOnly();
            std::string text(static_cast<size_t>(m->Length()), '\0');
            m->Read(&text[0], m->Length());
            written[writing] = text;
            // Cleared so that a file of the same name opened later for reading is not stored as
            // output.
            writing.clear();
        }
        delete f;
    }

private:
    std::string writing;
};

// Appends the low byte first whatever the host's byte order: 0x1234 becomes 34 12. Bits above the
// sixteenth are dropped.
inline void PutLE16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
// Low half first: 44100 is 0x0000AC44 and becomes 44 AC 00 00.
inline void PutLE32(std::string& s, uint32_t v) {
    PutLE16(s, v & 0xffff);
    PutLE16(s, v >> 16);
}

// The defaults describe mono 16-bit PCM at 44.1 kHz, tag 1 being plain PCM.
struct WavSpec {
    int tag = 1;
    int channels = 1;
    int rate = 44100;
    int bits = 16;
};

// A RIFF/WAVE image: "fmt " first, then the extra chunks, then "data" with its declared size.
inline std::string MakeWav(const WavSpec& spec, const std::string& data, const std::string& extraChunks = "",
                           int64_t declaredDataSize = -1) {
    // The RIFF size counts what follows it, "WAVE" included, so the body is built first and
    // measured at the end.
    std::string body = "WAVE";
    body += "fmt ";
    // Size of the format fields below: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    PutLE32(body, 16);
    PutLE16(body, static_cast<unsigned>(spec.tag));
    PutLE16(body, static_cast<unsigned>(spec.channels));
    PutLE32(body, static_cast<uint32_t>(spec.rate));
    // Bytes per second: 44100 * 1 * 16 / 8 = 88,200 with the defaults. The next field is the bytes
    // per frame, 2.
    PutLE32(body, static_cast<uint32_t>(spec.rate * spec.channels * spec.bits / 8));
    PutLE16(body, static_cast<unsigned>(spec.channels * spec.bits / 8));
    PutLE16(body, static_cast<unsigned>(spec.bits));
    body += extraChunks;
    body += "data";
    // A negative size means the true one. Zero or more is written as given, so a test can declare
    // more or less data than follows, while the RIFF size stays true.
    PutLE32(body, static_cast<uint32_t>(declaredDataSize >= 0 ? declaredDataSize : static_cast<int64_t>(data.size())));
    body += data;
    std::string file = "RIFF";
    PutLE32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// 16-bit little-endian values.
inline std::string LittleValues(const std::vector<short>& values) {
    std::string s;
    for (short v : values)
        PutLE16(s, static_cast<uint16_t>(v));
    return s;
}

// A missing fixture gives an empty string and no failure here, so it shows up only in the test
// that uses it.
inline std::string FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/sound/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Relative power of one frequency in every stride-th value from first, over count values.
inline double Goertzel(const float* values, int first, int stride, int count, double frequency, double rate = 44100.0) {
    // The angle the tone advances per value read. The rate is that of one channel, so stereo data
    // needs no doubling.
    const double w = 2.0 * M_PI * frequency / rate;
    const double k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, energy = 0.0;
    for (int i = 0; i < count; i++) {
        // With first 1 and stride 2 this reads values 1, 3, 5 and so on, the right side of stereo
        // frames. For 4096 frames the last index is 8191.
        const double x = values[first + i * stride];
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += x * x;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    // Divided by what a pure tone of the same energy would give, so such a tone scores about 1
    // whatever its loudness and other frequencies score near 0. Silence returns 0 and avoids a
    // division by zero.
    return energy > 0.0 ? power / (energy * count / 2.0) : 0.0;
}

// A stereo 16-bit 44.1 kHz device that renders on request.
struct vxLoopback {
    // Null when the OpenAL library lacks the loopback extension, so a test must check it before
    // opening a device.
    LPALCLOOPBACKOPENDEVICESOFT openDevice = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

    vxLoopback() {
        openDevice =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    }
    static const ALCint* Attributes() {
        // Static because the device seam keeps the pointer. The list is key and value pairs ended
        // by 0, and its stereo 16-bit format must match the buffer in Render.
        static const ALCint attributes[] = {
            ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, 44100, 0};
        return attributes;
    }
    // Interleaved left/right floats of frames rendered now.
    std::vector<float> Render(ALCdevice* device, int frames) const {
        std::vector<short> pcm(static_cast<size_t>(frames) * 2);
        // The length is in frames, while the buffer holds two values per frame.
        renderSamples(device, pcm.data(), frames);
        // Converted without scaling, so full volume is near 32767 and not 1.0.
        return std::vector<float>(pcm.begin(), pcm.end());
    }
};

#endif
