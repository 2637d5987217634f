// The whole path on a real OpenAL device: the sound system's own Init opens OpenAL Soft's
// wave writer (the main below names its file before OpenAL starts), a world plays a tone to
// the listener's right, and the written extensible-format file holds it on the right side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "sound/SoundCache.h"
#include "sound/SoundEmitterLocal.h"
#include "sound/SoundSystemLocal.h"
#include "sound/SoundWorldLocal.h"
#include "tests/sound/ShaderRecord.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

// Renders a tone through OpenAL to a file on disk, then parses that file and compares the energy
// of its two front channels. The path is shared state: main sets it and writes it into the OpenAL
// configuration before the tests run, and the test reads the same path afterwards. The test drives
// the sound system against the real clock, shuts it down, and then walks the RIFF chunks with the
// two little-endian readers.
std::string wavePath;

// Bytes 44 AC 00 00 give 44100. The top byte is widened to unsigned before its shift, as 0x80 or
// more moved up 24 places would not fit an int. The caller makes sure that four bytes exist at the
// offset.
uint32_t LE32(const std::string& s, size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
unsigned LE16(const std::string& s, size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return p[0] | p[1] << 8;
}

TEST(WaveOutputTest, ATonePlayedOnTheRightIsWrittenOnTheRight) {
    vxMemoryFileSystem files;
    fileSystem = &files;
    vxLib::fileSystem = &files;
    // One second of 1000 Hz is exactly 1000 cycles, so the looping shader repeats it without a
    // jump at the seam.
    std::vector<short> tone(44100);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = static_cast<short>(12000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
    // Stored before the sample is looked up by name below.
    files.Put("sound/tone.wav", MakeWav(WavSpec(), LittleValues(tone)));

    soundSystemLocal.Init();
    ASSERT_NE(soundSystemLocal.device, nullptr) << testCommon.printed;
    ASSERT_TRUE(soundSystemLocal.InitHW());
    vxSoundShader shader;
    vxShaderRecord record(&shader, "tone");
    shader.parms = vxSoundShaderParms{1.0f, 30.0f, 0.0f, 0.0f, SSF_LOOPING, 0};
    shader.numEntries = 1;
    shader.entries[0] = soundSystemLocal.sampleCache->FindSound("sound/tone.wav", false);
    vxSoundWorld* world = soundSystemLocal.AllocSoundWorld(nullptr);
    soundSystemLocal.SetPlayingSoundWorld(world);
    vxMat3 axis;
    axis.Identity();
    vxSoundEmitter* e = world->AllocSoundEmitter();
    vxSoundShaderParms none{};
    // With the identity axis the listener looks along x and has positive y on the left, so y =
    // -200 is straight to the right. The emitter and the listener carry different ids, 2 and 1.
    e->UpdateEmitter(vxVec3(0.0f, -200.0f, 0.0f), 2, &none);
    ASSERT_GT(e->StartSound(&shader, 1), 0);
    // Each turn places the listener at a game time 16 further on, updates with the real time and
    // sleeps, because the wave writer consumes sound at playback speed. The 25 turns last at least
    // 400 ms.
    for (int i = 0; i < 25; i++) {
        world->PlaceListener(vxVec3(0, 0, 0), axis, 1, 16 * (i + 1), vxStr("room"));
        soundSystemLocal.AsyncUpdateWrite(static_cast<int>(Sys_Milliseconds()));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    delete world;
    // The device must be closed before the file is read, since the wave writer completes its
    // header sizes at the end.
    soundSystemLocal.Shutdown();

    std::ifstream in(wavePath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string wav = bytes.str();
    ASSERT_GT(wav.size(), 12u);
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    ASSERT_EQ(wav.substr(8, 4), "WAVE");
    unsigned channels = 0, bits = 0, tag = 0, rate = 0;
    bool isFloat = false;
    std::vector<float> left, right;
    // Goes on while a whole 8-byte chunk header is left.
    for (size_t at = 12; at + 8 <= wav.size();) {
        const std::string id = wav.substr(at, 4);
        const size_t size = LE32(wav, at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            tag = LE16(wav, body);
            channels = LE16(wav, body + 2);
            rate = LE32(wav, body + 4);
            bits = LE16(wav, body + 14);
            // Extensible: the sub-format's first two bytes are the plain tag.
            isFloat = (tag == 0xFFFE ? LE16(wav, body + 24) : tag) == 3;
        } else if (id == "data") {
            // Also catches a data chunk ahead of the format chunk: channels would still be 0, the
            // frame size would be 0 and the loop below would not advance.
            ASSERT_GE(channels, 2u);
            const size_t frameBytes = channels * bits / 8;
            // Bounded both by the size the chunk claims and by the bytes really there. Two float
            // channels make 2 * 32 / 8 = 8 bytes a frame.
            for (size_t f = body; f + frameBytes <= body + size && f + frameBytes <= wav.size(); f += frameBytes) {
                for (unsigned c = 0; c < 2; c++) {
                    float v;
                    if (isFloat) {
                        uint32_t u = LE32(wav, f + c * 4);
                        memcpy(&v, &u, 4);
                        // Brings float samples, nominally within -1 to 1, to the scale of the
                        // 16-bit branch.
                        v *= 32768.0f;
                    } else {
                        v = static_cast<short>(LE16(wav, f + c * 2));
                    }
                    (c == 0 ? left : right).push_back(v);
                }
            }
        }
        // RIFF pads an odd chunk to an even length, so a size of 7 moves on by 8 + 7 + 1 bytes.
        at = body + size + (size & 1);
    }
    EXPECT_EQ(tag, 0xFFFEu) << "the extensible format";
    // The tone check starts at the middle and takes 4096 samples, so the list needs at least 8192.
    ASSERT_GT(right.size(), 8192u);
    double l = 0.0, r = 0.0;
    for (size_t i = 0; i < right.size(); i++) {
        l += static_cast<double>(left[i]) * left[i];
        r += static_cast<double>(right[i]) * right[i];
    }
    // Four times the energy is twice the amplitude.
    EXPECT_GT(r, 4.0 * l);
    EXPECT_GT(Goertzel(right.data(), static_cast<int>(right.size()) / 2, 1, 4096, 1000.0, rate), 0.8);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vxTempFolder folder("vx_sound_wave");
    const std::string dir = folder.Created() ? folder.Path() : std::string("/tmp");
    wavePath = dir + "/out.wav";
    const std::string config = dir + "/alsoft.conf";
    if (FILE* f = fopen(config.c_str(), "w")) {
        fprintf(f, "[general]\ndrivers = wave\ndither = false\n[wave]\nfile = %s\n", wavePath.c_str());
        fclose(f);
    }
    // Set before the test first touches OpenAL, because the library reads its configuration when
    // it starts.
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxLib::cvarSystem = cvarSystem;
    vxCVar::RegisterStaticVars();
    cmdSystem->Init();
    cvarSystem->Init();
    const int result = RUN_ALL_TESTS();
    cvarSystem->Shutdown();
    cmdSystem->Shutdown();
    vxLib::ShutDown();
    remove(config.c_str());
    remove(wavePath.c_str());
    return result;
}
