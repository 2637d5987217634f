// Sound worlds in save games, demos and capture files: the stored bytes of the world layout,
// a restore that saves the same bytes again, a demo replayed into another world, streams that
// are cut or altered, old save versions, and a two-speaker capture joined into a WAVE file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/files/DemoFile.h"
#include "session/Session.h"
#include "tests/sound/SoundWorldTestSupport.h"
#include "tests/support/SessionDouble.h"

namespace {

// A session that only answers the save game version.
class vxVersionSession : public vxSessionDouble {
public:
    int version = SAVEGAME_VERSION;
    int skipped = 0;
    void AddSkipTime(int ms) override { skipped += ms; }
    int GetSaveGameVersion() override { return version; }
};

std::string Bytes(vxFile_Memory& f) {
    f.MakeReadOnly();
    std::string s(static_cast<size_t>(f.Length()), '\0');
    f.Read(&s[0], f.Length());
    return s;
}

// The first emitter's record starts after the 68 bytes of the world's head; its channel list
// follows 52 bytes of emitter fields, 8 channel records and 34 bytes of emitter fields.
const size_t CHANNEL_RECORD = 100;
const size_t CHANNEL_LIST = 68 + 52 + 8 * CHANNEL_RECORD + 34;

int IntAt(const std::string& s, size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned>(p[3]) << 24);
}

void PutIntAt(std::string& s, size_t at, int v) {
    for (int i = 0; i < 4; i++)
        s[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xff);
}

class SoundWorldSaveTest : public SoundWorldFixture {
protected:
    vxVersionSession versionSession;
    vxScopedGlobal<vxSession> useSession{session, &versionSession};

    std::string Save(vxSoundWorldLocal* w) {
        vxFile_Memory f("save");
        w->WriteToSaveGame(&f);
        return Bytes(f);
    }
    void Load(vxSoundWorldLocal* w, const std::string& bytes) {
        vxFile_Memory f("save", bytes.data(), static_cast<int>(bytes.size()));
        w->ReadFromSaveGame(&f);
    }
    vxSoundWorldLocal* Fresh() { return static_cast<vxSoundWorldLocal*>(soundSystemLocal.AllocSoundWorld(nullptr)); }
    // Two emitters: one playing a looping sound with a fade, one waiting for its sound to end.
    void Populate(vxSoundWorldLocal* w) {
        vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)}, 1.0f, 30.0f, SSF_LOOPING);
        w->PlaceListener(vxVec3(5, 6, 7), Identity3(), 3, 1000, vxStr("Hall"));
        vxSoundEmitterLocal* a = static_cast<vxSoundEmitterLocal*>(w->AllocSoundEmitter());
        vxSoundShaderParms over{0.0f, 25.0f, -3.0f, 0.0f, 0, 2};
        a->UpdateEmitter(vxVec3(40, 0, 0), 9, &over);
        a->StartSound(s, 4, 0.25f);
        a->FadeSound(4, -12.0f, 2.0f);
        vxSoundEmitterLocal* b = static_cast<vxSoundEmitterLocal*>(w->AllocSoundEmitter());
        b->StartSound(s, 0);
        b->Free(false);
        w->SetSlowmo(true);
        w->SetSlowmoSpeed(0.5f);
        w->SetEnviroSuit(true);
        w->PlaceListener(vxVec3(5, 6, 7), Identity3(), 3, 1016, vxStr("Hall"));
    }
};

TEST_F(SoundWorldSaveTest, TheEmptyWorldIs74BytesWithTheRawItemsInHostOrder) {
    world->SetSlowmoSpeed(0.75f);
    world->SetSlowmo(true);
    const std::string bytes = Save(world);
    ASSERT_EQ(bytes.size(), 74u);
    EXPECT_EQ(IntAt(bytes, 12), 0x3f800000) << "the axis starts with 1.0f, little-endian";
    EXPECT_EQ(IntAt(bytes, 60), 81920) << "the saved sound time: the clock, since the world runs";
    EXPECT_EQ(IntAt(bytes, 64), 1) << "only the placeholder emitter";
    EXPECT_EQ(bytes[68], 1);
    const float speed = 0.75f;
    EXPECT_EQ(memcmp(bytes.data() + 69, &speed, 4), 0) << "raw host-order float";
    EXPECT_EQ(bytes[73], 0);

    // Paused at sound time 0, the clock is written instead.
    world->pauseTime = 0;
    EXPECT_EQ(IntAt(Save(world), 60), 81920);
    world->pauseTime = 5000;
    EXPECT_EQ(IntAt(Save(world), 60), 5000);
}

TEST_F(SoundWorldSaveTest, ChannelAndParameterRecords) {
    vxEmitterChannel c;
    c.active = true;
    c.startTime = 0x01020304;
    c.parms.soundClass = 3;
    c.fade.endVolume = -2.0f;
    vxFile_Memory f("record");
    world->WriteToSaveGameSoundChannel(&f, &c);
    const std::string bytes = Bytes(f);
    ASSERT_EQ(bytes.size(), CHANNEL_RECORD);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\0\0\0\x04\x03\x02\x01", 8));
    EXPECT_EQ(IntAt(bytes, 12 + 20), 3);
    EXPECT_EQ(IntAt(bytes, 96), static_cast<int>(0xc0000000u));
    vxEmitterChannel back;
    vxFile_Memory in("record", bytes.data(), static_cast<int>(bytes.size()));
    world->ReadFromSaveGameSoundChannel(&in, &back);
    EXPECT_TRUE(back.active);
    EXPECT_EQ(back.startTime, c.startTime);
    EXPECT_EQ(back.parms.soundClass, 3);
    EXPECT_EQ(back.fade.endVolume, -2.0f);
}

TEST_F(SoundWorldSaveTest, ARestoredWorldSavesTheSameBytes) {
    Populate(world);
    const std::string saved = Save(world);
    // 68 bytes of header, the playing emitter's record, FF FF FF FF for the releasing one.
    EXPECT_EQ(IntAt(saved, 68), 1);
    const size_t second = saved.size() - 6 - 4;
    EXPECT_EQ(IntAt(saved, second), -1);
    EXPECT_EQ(saved[68 + 52], 1) << "channel 0 is active";

    vxSoundWorldLocal* restored = Fresh();
    Load(restored, saved);
    EXPECT_TRUE(restored->IsPaused());
    EXPECT_EQ(restored->gameTime, 1016);
    vxSoundEmitterLocal* a = static_cast<vxSoundEmitterLocal*>(restored->EmitterForIndex(1));
    EXPECT_EQ(a->releaseState, Alive);
    EXPECT_EQ(a->channels[0].shader, decls.shaders["tone"]);
    EXPECT_EQ(std::string(a->channels[0].sample->name.c_str()), "sound/tone.wav");
    EXPECT_NE(a->channels[0].decoder, nullptr);
    EXPECT_TRUE(a->channels[0].pendingStart);
    EXPECT_EQ(static_cast<vxSoundEmitterLocal*>(restored->EmitterForIndex(2))->releaseState, Released);
    EXPECT_TRUE(restored->slowMotion);
    EXPECT_TRUE(restored->enviroSuit);
    // The game's order after a load: unpause, then place the listener at the saved time.
    restored->UnPause();
    restored->PlaceListener(vxVec3(5, 6, 7), Identity3(), 3, 1016, vxStr("Hall"));
    EXPECT_EQ(Save(restored), saved);
    delete restored;
}

// The renderer measures an emitter's amplitude when it draws what the emitter drives, at the sound
// clock's real time. Two runs of the same tics draw at other clock readings, so a save made at the
// same sound time must not carry the measure; and a load, on another clock, measures afresh.
TEST_F(SoundWorldSaveTest, TheAmplitudeMeasuredAtADrawIsNotSaved) {
    const size_t amplitudeAt = 68 + 4 + 12 + 4 + 24;
    Populate(world);
    vxSoundWorldLocal* other = Fresh();
    Populate(other);
    vxSoundEmitterLocal* a = static_cast<vxSoundEmitterLocal*>(world->EmitterForIndex(1));
    vxSoundEmitterLocal* b = static_cast<vxSoundEmitterLocal*>(other->EmitterForIndex(1));
    const int64_t now = soundSystemLocal.soundTime;
    soundSystemLocal.soundTime = now + 300;
    a->CurrentAmplitude();
    soundSystemLocal.soundTime = now + 5000;
    b->CurrentAmplitude();
    ASSERT_NE(a->amplitudeTime, b->amplitudeTime);
    soundSystemLocal.soundTime = now + 8000;
    const std::string saved = Save(world);
    EXPECT_EQ(Save(other), saved);

    // A save of an older build holds the measure of its run's clock, here the reading now.
    std::string older = saved;
    const float stale = 0.75f;
    memcpy(&older[amplitudeAt], &stale, 4);
    PutIntAt(older, amplitudeAt + 4, static_cast<int>(soundSystemLocal.soundTime));
    vxSoundWorldLocal* restored = Fresh();
    Load(restored, older);
    restored->UnPause();
    vxSoundEmitterLocal* r = static_cast<vxSoundEmitterLocal*>(restored->EmitterForIndex(1));
    EXPECT_EQ(r->amplitudeTime, 0);
    EXPECT_NE(r->CurrentAmplitude(), stale);
    delete restored;
    delete other;
}

TEST_F(SoundWorldSaveTest, ADemoReplayedIntoAnotherWorldEndsInTheSameState) {
    vxDemoFile out;
    ASSERT_TRUE(out.OpenForWriting("demos/sound.demo"));
    world->StartWritingDemo(&out);
    Populate(world);
    vxSoundEmitterLocal* a = static_cast<vxSoundEmitterLocal*>(world->EmitterForIndex(1));
    vxSoundShaderParms louder{0.0f, 0.0f, 3.0f, 0.0f, 0, 0};
    a->ModifySound(4, &louder);
    vxSoundEmitterLocal* c = static_cast<vxSoundEmitterLocal*>(world->AllocSoundEmitter());
    c->StartSound(decls.shaders["tone"], 2);
    c->StopSound(2);
    c->Free(true);
    world->StopWritingDemo();
    out.Close();
    const std::string expected = Save(world);

    vxSoundWorldLocal* replay = Fresh();
    vxDemoFile in;
    ASSERT_TRUE(in.OpenForReading("demos/sound.demo"));
    int records = 0;
    for (int mark = 0; in.ReadInt(mark) == 4 && mark != 0; records++) {
        ASSERT_EQ(mark, DEMO_MARK_SOUND);
        replay->ProcessDemoCommand(&in);
    }
    EXPECT_GT(records, 10);
    // Slow motion and the suit are not demo commands: all but the last six bytes match.
    const std::string replayed = Save(replay);
    ASSERT_EQ(replayed.size(), expected.size());
    EXPECT_EQ(replayed.substr(0, replayed.size() - 6), expected.substr(0, expected.size() - 6));
    delete replay;
}

// A map start or a restore numbers the emitters from 1 again: a busier map before leaves no
// freed slots behind, in the table or in the save.
TEST_F(SoundWorldSaveTest, RepeatedMapStartsAndLoadsKeepTheTableToWhatTheMapUses) {
    vxSoundWorldLocal* once = Fresh();
    Populate(once);
    const std::string single = Save(once);
    delete once;
    // The first start's save as before: the placeholder and the map's two, one still releasing.
    EXPECT_EQ(IntAt(single, 64), 3);
    EXPECT_EQ(single.size(), 998u);

    vxSoundWorldLocal* repeated = Fresh();
    vxSoundShader* tone = Shader("busy", {Tone("sound/busy.wav", 44100)}, 1.0f, 30.0f, SSF_LOOPING);
    for (int i = 0; i < 6; i++) {
        vxSoundEmitterLocal* e = static_cast<vxSoundEmitterLocal*>(repeated->AllocSoundEmitter());
        e->StartSound(tone, 1);
        e->Free(false);  // still sounding: its slot is not free yet
    }
    ASSERT_EQ(repeated->NumEmitters(), 7);
    for (int load = 0; load < 4; load++) {
        repeated->ClearAllSoundEmitters();
        Populate(repeated);
        EXPECT_EQ(repeated->NumEmitters(), 3) << "map start " << load;
    }
    EXPECT_TRUE(Save(repeated) == single) << "the bytes of one start";
    for (int load = 0; load < 3; load++) {
        Load(repeated, single);
        EXPECT_EQ(repeated->NumEmitters(), 3) << "restore " << load;
    }
    delete repeated;

    // Restored, the save of repeated starts plays as the save of one start: after a mixed block
    // the same save again, the same channels playing at the same gains, and the tone heard.
    struct Played {
        std::string saved;
        std::vector<float> channels;  // per emitter and channel: playing, start, volume, source gain
        double energy;
    };
    auto play = [&](const std::string& bytes) {
        soundSystemLocal.soundTime = 8192 * 20;
        vxSoundWorldLocal* w = Fresh();
        Load(w, bytes);
        soundSystemLocal.SetPlayingSoundWorld(w);
        w->UnPause();
        w->PlaceListener(vxVec3(5, 6, 7), Identity3(), 3, 1016, vxStr("Hall"));
        soundSystemLocal.BeginBlock();
        w->MixBlock(static_cast<int>(soundSystemLocal.soundTime), 2, mix.data());
        soundSystemLocal.EndBlock();
        Played p{Save(w), {}, Energy(Render(MIXBUFFER_SAMPLES * 4), 0)};
        for (int i = 1; i < w->NumEmitters(); i++) {
            for (const vxEmitterChannel& c : w->emitters[i]->channels) {
                p.channels.insert(p.channels.end(), {c.active ? 1.0f : 0.0f, static_cast<float>(c.startTime),
                                                     c.lastVolume, c.source ? SourceGain(c) : -1.0f});
            }
        }
        delete w;
        soundSystemLocal.SetPlayingSoundWorld(world);
        return p;
    };
    vxSoundWorldLocal* again = Fresh();
    Populate(again);
    Populate(again);
    again->ClearAllSoundEmitters();
    Populate(again);
    const std::string repeatedSave = Save(again);
    delete again;
    const Played fromRepeated = play(repeatedSave);
    const Played fromSingle = play(single);
    EXPECT_TRUE(fromRepeated.saved == fromSingle.saved);
    EXPECT_EQ(fromRepeated.channels, fromSingle.channels);
    EXPECT_GT(fromRepeated.energy, 0.0) << "the restored tone is heard";
    EXPECT_GT(fromSingle.energy, 0.0);
}

TEST_F(SoundWorldSaveTest, CutOrAlteredStreamsRaiseTheError) {
    Populate(world);
    const std::string saved = Save(world);
    vxSoundWorldLocal* target = Fresh();
    for (size_t cut = 0; cut < saved.size(); cut++) {
        EXPECT_THROW(Load(target, saved.substr(0, cut)), vxTestError) << cut;
    }
    struct Case {
        size_t at;
        int value;
        const char* message;
    } cases[] = {
        {64, 0, "bad emitter count"},
        {64, 0x7fffffff, "bad emitter count"},
        {68, 2, "index mismatch"},
        {CHANNEL_LIST - 16, 9, "bad release state"},
        {CHANNEL_LIST, 8, "channel > SOUND_MAX_CHANNELS"},
        {CHANNEL_LIST + 4, 0x7fffff00, "bad string length"},
        {CHANNEL_LIST + 4, -1, "bad string length"},
    };
    for (const Case& c : cases) {
        std::string bad = saved;
        PutIntAt(bad, c.at, c.value);
        try {
            Load(target, bad);
            ADD_FAILURE() << c.message << " " << IntAt(bad, c.at);
        } catch (const vxTestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    Load(target, saved);
    EXPECT_EQ(target->emitters.Num(), 3);
    delete target;
}

// A save or a demo whose shader or sample name was emptied (its length made 0, its text gone) is
// damaged: an empty sample name was once looked up as a file of no name, which ends the engine.
// So is a demo's sound start that names no shader.
TEST_F(SoundWorldSaveTest, AnEmptiedShaderOrSampleNameIsRefusedAsDamaged) {
    Populate(world);
    const std::string saved = Save(world);
    const size_t shaderAt = CHANNEL_LIST + 4;
    ASSERT_EQ(IntAt(saved, shaderAt), 4) << "\"tone\"";
    const size_t sampleAt = shaderAt + 4 + 4;
    ASSERT_EQ(IntAt(saved, sampleAt), 14) << "\"sound/tone.wav\"";
    vxSoundWorldLocal* target = Fresh();
    const struct {
        size_t at;
        const char* message;
    } names[] = {{shaderAt, "empty shader name"}, {sampleAt, "empty sample name"}};
    for (const auto& name : names) {
        std::string emptied = saved;
        emptied.erase(name.at + 4, static_cast<size_t>(IntAt(saved, name.at)));
        PutIntAt(emptied, name.at, 0);
        try {
            Load(target, emptied);
            ADD_FAILURE() << name.message;
        } catch (const vxTestError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("ReadFromSaveGame: ") + name.message), std::string::npos)
                << e.what();
        }
    }
    Load(target, saved);
    EXPECT_EQ(
        std::string(static_cast<vxSoundEmitterLocal*>(target->EmitterForIndex(1))->channels[0].sample->name.c_str()),
        "sound/tone.wav");
    delete target;

    vxDemoFile out;
    ASSERT_TRUE(out.OpenForWriting("demos/unnamed.demo"));
    out.WriteInt(DemoStartSound);
    out.WriteInt(1);
    out.WriteHashString("");
    for (int v : {0, 0, 0}) {
        out.WriteInt(v);
    }
    out.Close();
    vxDemoFile in;
    ASSERT_TRUE(in.OpenForReading("demos/unnamed.demo"));
    try {
        world->ProcessDemoCommand(&in);
        ADD_FAILURE() << "a sound start of no shader was taken";
    } catch (const vxTestError& e) {
        EXPECT_NE(std::string(e.what()).find("ProcessDemoCommand: empty shader name"), std::string::npos) << e.what();
    }
}

TEST_F(SoundWorldSaveTest, DemoCommandsCheckTheirEmitterNumbers) {
    struct Case {
        std::vector<int> command;  // after the mark
        const char* error;         // null: a warning and nothing done
    } cases[] = {
        {{DemoAllocEmitter, 0}, "bad emitter number"},
        {{DemoAllocEmitter, 9}, "bad emitter number"},
        {{DemoStopSound, 50, 0}, "EmitterForIndex"},
        {{DemoStopSound, -3, 0}, "EmitterForIndex"},
        {{DemoStopSound, 0, 0}, nullptr},
        {{DemoFreeEmitter}, "unexpected end"},
    };
    for (const Case& c : cases) {
        vxDemoFile out;
        ASSERT_TRUE(out.OpenForWriting("demos/bad.demo"));
        for (int v : c.command)
            out.WriteInt(v);
        out.Close();
        vxDemoFile in;
        ASSERT_TRUE(in.OpenForReading("demos/bad.demo"));
        testCommon.Reset();
        if (c.error) {
            try {
                world->ProcessDemoCommand(&in);
                ADD_FAILURE() << c.error;
            } catch (const vxTestError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        } else {
            world->ProcessDemoCommand(&in);
            EXPECT_EQ(testCommon.warnings.size(), 1u);
        }
    }
    world->ProcessDemoCommand(nullptr);
}

TEST_F(SoundWorldSaveTest, OldSaveGamesLoadWithoutSlowMotion) {
    Populate(world);
    std::string saved = Save(world);
    saved.resize(saved.size() - 6);
    versionSession.version = 16;
    vxSoundWorldLocal* old = Fresh();
    old->SetSlowmo(true);
    Load(old, saved);
    EXPECT_FALSE(old->slowMotion);
    EXPECT_EQ(old->slowMotionSpeed, 0.0f);
    EXPECT_FALSE(old->enviroSuit);
    delete old;
}

TEST_F(SoundWorldSaveTest, ACaptureWhoseFilesCannotAllOpenDoesNotStart) {
    for (const char* refused : {"left", "right"}) {
        files.refuse = refused;
        testCommon.Reset();
        world->AVIOpen("capture/", "take");
        EXPECT_FALSE(world->Capturing()) << refused;
        EXPECT_FALSE(soundSystemLocal.muted);
        EXPECT_TRUE(files.open.empty()) << "the file that opened is closed again";
        EXPECT_EQ(testCommon.warnings.size(), 1u);
    }
    // The join reports a WAVE file it cannot write, with the raw files closed and sound back.
    files.refuse = "";
    world->AVIOpen("capture/", "take");
    ASSERT_TRUE(world->Capturing());
    files.refuse = ".wav";
    EXPECT_THROW(world->AVIClose(), vxTestError);
    EXPECT_FALSE(world->Capturing());
    EXPECT_FALSE(soundSystemLocal.muted);
}

TEST_F(SoundWorldSaveTest, ATwoSpeakerCaptureIsJoinedIntoAWaveFileWithTheTone) {
    s_decompressionLimit.SetInteger(0);
    files.Put("sound/hum.ogg", FixtureBytes("sine_44100_1ch.ogg"));
    vxSoundSample* hum = soundSystemLocal.sampleCache->FindSound("sound/hum.ogg", false);
    s_decompressionLimit.SetInteger(6);
    ASSERT_FALSE(hum->inHardwareBuffer);
    vxSoundShader* s = Shader("hum", {hum}, 1.0f, 30.0f, SSF_LOOPING | SSF_GLOBAL);
    world->AVIClose();
    soundSystemLocal.SetMute(true);
    world->AVIClose();
    EXPECT_TRUE(soundSystemLocal.muted) << "closing without a capture does nothing";
    soundSystemLocal.SetMute(false);

    Listen(vxVec3(0, 0, 0), 1, 0);
    world->AVIOpen("capture/", "take");
    ASSERT_TRUE(world->Capturing());
    EXPECT_TRUE(soundSystemLocal.muted);
    vxSoundEmitterLocal* e = Emitter(vxVec3(10, 0, 0));
    e->StartSound(s, 0);
    // About one block of game time per placement: 8192 / 45.9375 ms.
    for (int t = 180; t <= 180 * 4; t += 180)
        Listen(vxVec3(0, 0, 0), 1, t);
    world->AVIClose();
    EXPECT_FALSE(soundSystemLocal.muted);
    ASSERT_EQ(files.files.count("capture/take.wav"), 1u);
    EXPECT_EQ(files.removed.size(), 2u);
    const std::string wav = files.files["capture/take.wav"];
    const std::string right = files.written["capture/channel_right.raw"];
    ASSERT_GE(right.size(), 4u * 16384u);
    const int d = static_cast<int>(right.size()) * 2;
    ASSERT_EQ(wav.size(), 44u + static_cast<size_t>(d));
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(IntAt(wav, 4), 36 + d);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(IntAt(wav, 16), 16);
    EXPECT_EQ(IntAt(wav, 20), 1 | 2 << 16);
    EXPECT_EQ(IntAt(wav, 24), 44100);
    EXPECT_EQ(IntAt(wav, 28), 176400);
    EXPECT_EQ(IntAt(wav, 32), 4 | 16 << 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(IntAt(wav, 40), d);
    // The tone on both sides, little-endian, from the second block on.
    std::vector<float> frames;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(wav.data() + i);
        frames.push_back(static_cast<short>(p[0] | p[1] << 8));
    }
    EXPECT_GT(Goertzel(frames.data(), 2 * 9000, 2, 4096, 440.0), 0.8);
    EXPECT_GT(Goertzel(frames.data(), 2 * 9000 + 1, 2, 4096, 440.0), 0.8);
}

}  // namespace
