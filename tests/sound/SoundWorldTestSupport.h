// What the sound world tests share: a started sound system on a loopback device with a held
// sound clock, tone samples in memory, sound shaders built by hand and found by name, a
// three-area render world double that records debug drawing, and a file system whose
// written files stay readable by name.
#ifndef VX_TESTS_SOUND_SOUNDWORLDTESTSUPPORT_H
#define VX_TESTS_SOUND_SOUNDWORLDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/Winding.h"
#include "framework/files/File.h"
#include "sound/SoundCache.h"
#include "sound/SoundEmitterLocal.h"
#include "sound/SoundShader.h"
#include "sound/SoundSystemLocal.h"
#include "sound/SoundWorldLocal.h"
#include "tests/sound/ShaderRecord.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// Written files are kept by name and can be opened again for reading.
class vxKeepingFileSystem : public vxMemoryFileSystem {
public:
    std::map<vxFile*, std::string> open;
    std::vector<std::string> removed;
    std::string refuse;  // names containing this cannot be written

    vxFile* OpenFileWrite(const char* name, const char*) override {
        if (!refuse.empty() && std::string(name).find(refuse) != std::string::npos)
            return nullptr;
        vxFile_Memory* f = new vxFile_Memory(name);
        open[f] = name;
        return f;
    }
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        return OpenFileRead(name, 0, nullptr, false, nullptr);
    }
    void CloseFile(vxFile* f) override {
        auto it = open.find(f);
        if (it != open.end()) {
            vxFile_Memory* m = static_cast<vxFile_Memory*>(f);
            m->MakeReadOnly();
            std::string bytes(static_cast<size_t>(m->Length()), '\0');
            m->Read(&bytes[0], m->Length());
            files[it->second] = bytes;
            written[it->second] = bytes;
            open.erase(it);
        }
        delete f;
    }
    void RemoveFile(const char* name) override {
        removed.push_back(name);
        files.erase(name);
    }
};

// Shaders by name; an unknown name gives the "_default" shader, as the manager makes one.
class vxShaderDecls : public vxDeclManagerDouble {
public:
    std::map<std::string, vxSoundShader*> shaders;
    const vxSoundShader* FindSoundShader(const char* name, bool makeDefault) override {
        auto it = shaders.find(name);
        if (it != shaders.end())
            return it->second;
        it = shaders.find("_default");
        return makeDefault && it != shaders.end() ? it->second : nullptr;
    }
};

// Three areas in a row along x: 0 below x = 0, 1 from 0 to 100, 2 from 100 to 200; portals
// 64 units square at x = 0 and x = 100. Outside them, -1.
class vxThreeAreaWorld : public vxRenderWorldDouble {
public:
    vxWinding portal0, portal1;
    int blocking[2] = {0, 0};
    int arrows = 0, boxes = 0;
    std::vector<std::string> texts;

    vxThreeAreaWorld() {
        for (vxWinding* w : {&portal0, &portal1}) {
            const float x = w == &portal0 ? 0.0f : 100.0f;
            w->AddPoint(vxVec5(x, -32.0f, -32.0f, 0.0f, 0.0f));
            w->AddPoint(vxVec5(x, 32.0f, -32.0f, 0.0f, 0.0f));
            w->AddPoint(vxVec5(x, 32.0f, 32.0f, 0.0f, 0.0f));
            w->AddPoint(vxVec5(x, -32.0f, 32.0f, 0.0f, 0.0f));
        }
    }
    int PointInArea(const vxVec3& p) const override {
        if (p.x < -1000.0f || p.x >= 200.0f)
            return -1;
        return p.x < 0.0f ? 0 : p.x < 100.0f ? 1 : 2;
    }
    int NumPortalsInArea(int area) override { return area == 1 ? 2 : 1; }
    portalInfo_t GetPortal(int area, int index) override {
        const int which = area == 0 ? 0 : area == 2 ? 1 : index;
        portalInfo_t p = {};
        p.areas[0] = which;
        p.areas[1] = which + 1;
        p.winding = which == 0 ? &portal0 : &portal1;
        p.blockingMask = blocking[which];
        p.portalHandle = which + 1;
        return p;
    }
    void DebugArrow(const vxVec4&, const vxVec3&, const vxVec3&, int, const int) override { arrows++; }
    void DebugBounds(const vxVec4&, const vxBounds&, const vxVec3&, const int) override { boxes++; }
    void DrawText(const char* text, const vxVec3&, float, const vxVec4&, const vxMat3&, const int, const int,
                  bool) override {
        texts.push_back(text);
    }
};

inline vxMat3 Identity3() {
    vxMat3 m;
    m.Identity();
    return m;
}

inline ALCdevice* OpenWorldLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
inline const ALCchar* NoWorldDevices() { return nullptr; }

inline unsigned int& WorldTestNow() {
    static unsigned int now = 1000;
    return now;
}
inline unsigned int WorldTestClock() { return WorldTestNow(); }

// A started sound system with one world; the sound clock moves only when a test mixes.
class SoundWorldFixture : public testing::Test {
protected:
    vxKeepingFileSystem files;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> useLibFiles{vxLib::fileSystem, &files};
    vxShaderDecls decls;
    vxScopedGlobal<vxDeclManager> useDecls{declManager, &decls};
    vxSoundWorldLocal* world = nullptr;
    std::vector<std::unique_ptr<vxSoundShader>> ownedShaders;
    std::vector<std::unique_ptr<vxShaderRecord>> records;
    std::vector<float> mix = std::vector<float>(MIXBUFFER_SAMPLES * 6 + 16, 0.0f);
    vxLoopback loopback;

    // reverb: whether the system starts with EFX reverbs in use.
    void StartSound(bool reverb = false, vxRenderWorld* renderWorld = nullptr) {
        static const vxSoundDeviceSeam seam = {OpenWorldLoopback, NoWorldDevices, vxLoopback::Attributes()};
        soundSystemLocal.SetDeviceSeam(&seam);
        soundSystemLocal.SetClock(WorldTestClock);
        s_useEAXReverb.SetBool(reverb);
        soundSystemLocal.Init();
        ASSERT_NE(soundSystemLocal.context, nullptr) << testCommon.printed;
        ASSERT_TRUE(soundSystemLocal.InitHW());
        soundSystemLocal.soundTime = 8192 * 10;
        world = static_cast<vxSoundWorldLocal*>(soundSystemLocal.AllocSoundWorld(renderWorld));
        soundSystemLocal.SetPlayingSoundWorld(world);
        testCommon.Reset();
    }
    void SetUp() override { StartSound(); }
    void TearDown() override {
        delete world;
        world = nullptr;
        ownedShaders.clear();
        records.clear();
        soundSystemLocal.Shutdown();
        soundSystemLocal.SetDeviceSeam(nullptr);
        s_useEAXReverb.SetBool(false);
    }

    // A mono 44.1 kHz tone sample of the given length, loaded into the cache.
    vxSoundSample* Tone(const std::string& name, int frames, double frequency = 1000.0, int channels = 1,
                        int amplitude = 12000) {
        std::vector<short> values(static_cast<size_t>(frames * channels));
        for (int i = 0; i < frames; i++)
            for (int c = 0; c < channels; c++)
                values[static_cast<size_t>(i * channels + c)] =
                    static_cast<short>(amplitude * std::sin(2 * M_PI * frequency * i / 44100.0));
        WavSpec spec;
        spec.channels = channels;
        files.Put(name, MakeWav(spec, LittleValues(values)));
        return soundSystemLocal.sampleCache->FindSound(name.c_str(), false);
    }
    // A shader named name playing the samples, with parms in metres and dB.
    vxSoundShader* Shader(const std::string& name, std::vector<vxSoundSample*> entries, float minDist = 1.0f,
                          float maxDist = 20.0f, int flags = 0, vxSoundSample* leadin = nullptr) {
        ownedShaders.emplace_back(new vxSoundShader);
        vxSoundShader* s = ownedShaders.back().get();
        records.emplace_back(new vxShaderRecord(s, name.c_str()));
        s->parms = vxSoundShaderParms{minDist, maxDist, 0.0f, 0.0f, flags, 0};
        s->numEntries = static_cast<int>(entries.size());
        for (size_t i = 0; i < entries.size(); i++)
            s->entries[i] = entries[i];
        if (leadin) {
            s->leadins[0] = leadin;
            s->numLeadins = 1;
        }
        decls.shaders[name] = s;
        return s;
    }
    vxSoundEmitterLocal* Emitter(const vxVec3& origin, int key = 7) {
        vxSoundEmitterLocal* e = static_cast<vxSoundEmitterLocal*>(world->AllocSoundEmitter());
        vxSoundShaderParms none{};
        e->UpdateEmitter(origin, key, &none);
        return e;
    }
    void Listen(const vxVec3& origin = vxVec3(0.0f, 0.0f, 0.0f), int key = 1, int gameTime = 16) {
        world->PlaceListener(origin, Identity3(), key, gameTime, vxStr("Room"));
    }
    // One block at the current sound time, then the clock moves on by a block.
    void MixOnce() {
        std::fill(mix.begin(), mix.end(), 0.0f);
        soundSystemLocal.BeginBlock();
        world->MixBlock(static_cast<int>(soundSystemLocal.soundTime), 2, mix.data());
        soundSystemLocal.EndBlock();
        soundSystemLocal.soundTime += MIXBUFFER_SAMPLES;
    }
    std::vector<float> Render(int frames) { return loopback.Render(soundSystemLocal.device, frames); }
    static double Energy(const std::vector<float>& v, int side, int first = 0) {
        double e = 0.0;
        for (size_t i = static_cast<size_t>(first * 2 + side); i < v.size(); i += 2)
            e += static_cast<double>(v[i]) * v[i];
        return e;
    }
    static float SourceGain(const vxEmitterChannel& c) {
        float g = -1.0f;
        alGetSourcef(c.source, AL_GAIN, &g);
        return g;
    }
};

#endif
