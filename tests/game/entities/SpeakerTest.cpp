// Speakers (timer delays, activation, On and Off) and music entities (start, fade-out, the
// game's current music).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "game/entities/Speaker.h"
#include "game/gamesys/Event.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

class SpeakerTest : public MapEntityTest {
protected:
    // The speakers and music below name "tone" in their s_shader key, so it has to be declared
    // before they spawn.
    SpeakerTest() { decls.FindSoundShader("tone", true); }
    // The event runs inside this call, so its effects can be checked on the next line. The cast
    // gives the null activator an entity pointer type.
    void Activate(vxEntity* ent) { ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr)); }
    // Finds an event by its registered name, such as "<timer>" or "On", for events this test has
    // no symbol for.
    const vxEventDef* Named(const char* name) { return vxEventDef::FindEvent(name); }
};

// A NaN spread made every delay NaN, and the sound start every frame: it takes its default.
TEST_F(SpeakerTest, ANonFiniteRandomIsTheDefaultWithAWarning) {
    vxSound* speaker = Spawn<vxSound>(Keys({{"name", "hum"}, {"origin", "1 2 3"}, {"wait", "2"}, {"random", "nan"}}));
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(game.warnings, (Calls{"entity 'hum': \"random\" \"nan\" is not a number; 0 is used"}));
    EXPECT_EQ(speaker->RandomSpread(), 0.0f);
    // Drops the timer posted at spawn, so the one found below must come from the handler run on
    // the next line.
    speaker->CancelEvents();
    speaker->ProcessEventNow(Named("<timer>"));
    // With the spread back at 0 the random part vanishes: a wait of 2 s is due exactly 2000 ms
    // from now.
    EXPECT_EQ(PostedAt(speaker, Named("<timer>")) - game.time, 2000);
}

// A spread equal to the wait would allow a delay of 2 - 2 = 0 s. Spawning lowers it to wait -
// 0.001 = 1.999, so the shortest delay is 0.001 s and the longest 3.999 s.
TEST_F(SpeakerTest, ARandomAsLongAsTheWaitIsCorrectedAndDelaysStayInRange) {
    vxSound* speaker = Spawn<vxSound>(Keys({{"name", "hum"}, {"origin", "1 2 3"}, {"wait", "2"}, {"random", "2"}}));
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(game.warnings, (Calls{"speaker 'hum' at (1 2 3) has random >= wait"}));
    EXPECT_FLOAT_EQ(speaker->RandomSpread(), 1.999f);
    EXPECT_TRUE(speaker->TimerRunning());
    for (int seed : {0, 1, 12345, 0x7fff}) {
        speaker->CancelEvents();
        game.random.SetSeed(seed);
        // A twin generator with the same seed predicts the speaker's draw. Matching seeds
        // afterwards show that the handler drew exactly once; a second draw would shift every
        // later random number in the game.
        vxRandom expected(seed);
        speaker->ProcessEventNow(Named("<timer>"));
        const int due = PostedAt(speaker, Named("<timer>")) - game.time;
        const float delay = 2.0f + expected.CRandomFloat() * 1.999f;
        EXPECT_EQ(game.random.GetSeed(), expected.GetSeed()) << "one draw";
        // A delay under a frame waits a frame.
        EXPECT_NEAR(due, std::max(16.0f, delay * 1000.0f), 1.0f);
        // The floor is one frame of 16 ms, the ceiling (2 + 1.999) * 1000 = 3999 ms.
        EXPECT_GE(due, 16);
        EXPECT_LT(due, 3999);
    }
}

TEST_F(SpeakerTest, ARepeatUnderAFrameWaitsAFrame) {
    // Each once posted itself again within the same event service until "Event overflow". (A NaN
    // spread, once among them, now takes its default at spawn.)
    const std::pair<const char*, const char*> keys[] = {{"0.0001", "0"}, {"0.002", "0.001"}, {"0.01", "0.009"}};
    // A wait of 0.0001 s is 0.1 ms, and 0.002 s with a spread of 0.001 is at most 3 ms. Both are
    // shorter than a frame, so the next timer is pushed out to 16 ms.
    for (const auto& k : keys) {
        vxSound* speaker = Spawn<vxSound>(Keys({{"wait", k.first}, {"random", k.second}}));
        ASSERT_NE(speaker, nullptr);
        // Even the tiniest wait above zero counts as repetition, so the timer is already armed at
        // spawn.
        ASSERT_TRUE(speaker->TimerRunning()) << k.first;
        speaker->CancelEvents();
        speaker->ProcessEventNow(Named("<timer>"));
        EXPECT_EQ(PostedAt(speaker, Named("<timer>")) - game.time, 16) << k.first << " " << k.second;
    }
}

TEST_F(SpeakerTest, AWaitingSpeakerStartsOnActivationAndKeepsPlayingWhenDisarmed) {
    vxSound* speaker = Spawn<vxSound>(Keys({{"s_shader", "tone"}, {"s_waitfortrigger", "1"}, {"wait", "3"}}));
    EXPECT_FALSE(speaker->TimerRunning());
    // PostedAt gives -1 when no such event is pending.
    EXPECT_EQ(PostedAt(speaker, Named("<timer>")), -1);
    EXPECT_TRUE(sounds.calls.empty()) << "silent until triggered";
    Activate(speaker);
    EXPECT_TRUE(speaker->TimerRunning());
    // A log entry is the verb and then the channel, which is 0 throughout these tests.
    EXPECT_EQ(sounds.calls, (Calls{"start 0"}));
    EXPECT_NE(PostedAt(speaker, Named("<timer>")), -1);
    // The second activation disarms: the pending timer is cancelled, but no "stop 0" is logged, so
    // the sound plays to its end.
    Activate(speaker);
    EXPECT_FALSE(speaker->TimerRunning());
    EXPECT_EQ(PostedAt(speaker, Named("<timer>")), -1);
    EXPECT_EQ(sounds.calls, (Calls{"start 0"})) << "the current sound is not cut";
}

// Unlike a disarming activation, Off also stops the sound that is playing.
TEST_F(SpeakerTest, OffCancelsAndStopsOnRestarts) {
    vxSound* speaker = Spawn<vxSound>(Keys({{"s_shader", "tone"}, {"s_waitfortrigger", "1"}, {"wait", "1"}}));
    speaker->ProcessEventNow(Named("On"));
    EXPECT_TRUE(speaker->TimerRunning());
    speaker->ProcessEventNow(Named("Off"));
    EXPECT_FALSE(speaker->TimerRunning());
    EXPECT_EQ(PostedAt(speaker, Named("<timer>")), -1);
    // The end time is cleared along with the sound. Left in the future, it would make the
    // multiplayer toggle take a stopped speaker for a playing one.
    EXPECT_EQ(speaker->PlayEndTime(), 0);
    EXPECT_EQ(sounds.calls, (Calls{"start 0", "stop 0"}));
}

// There is no wait key here, so no timer runs and each activation has to decide between start and
// stop from the state of the sound.
TEST_F(SpeakerTest, WithoutRepetitionActivationTogglesByWhatIsPlaying) {
    sounds.soundLength = 500;
    for (bool multiplayer : {false, true}) {
        SCOPED_TRACE(multiplayer ? "multiplayer" : "single player");
        game.isMultiplayer = multiplayer;
        // Both passes share one sound log, so the first pass must not leak into the second.
        sounds.calls.clear();
        vxSound* speaker = Spawn<vxSound>(Keys({{"s_shader", "tone"}, {"s_waitfortrigger", "1"}}));
        Activate(speaker);
        EXPECT_EQ(speaker->PlayEndTime(), game.time + 500);
        Activate(speaker);
        EXPECT_EQ(sounds.calls, (Calls{"start 0", "stop 0"}));
        Activate(speaker);
        // In multiplayer the end time counts, in single player the emitter: it went silent.
        Advance(600);
        // Splits the two sources of truth. The end time, 500 ms after the start, has passed by 600
        // ms, while the newest emitter claims to play. Multiplayer reads the time and starts;
        // single player reads the emitter and stops.
        sounds.emitters.back()->playing = true;
        sounds.calls.clear();
        Activate(speaker);
        EXPECT_EQ(sounds.calls, (Calls{multiplayer ? "start 0" : "stop 0"}));
    }
}

TEST_F(SpeakerTest, SaveRestoreSaveGivesTheSameBytes) {
    vxSound* speaker =
        Spawn<vxSound>(Keys({{"wait", "2"}, {"random", "0.5"}, {"move", "1 0 0"}, {"rotate", "0 90 0"}}));
    // The move and rotate keys make the speaker think, so the record is taken from an entity with
    // that state set.
    EXPECT_TRUE(speaker->thinkFlags & THINK_LOGIC);
    const std::vector<char> saved = SavedRecord(*speaker);
    // This object is not spawned: beyond its constructor's defaults, what it holds can come only
    // from the record.
    vxSound restored;
    RestoreRecord(restored, saved);
    EXPECT_FLOAT_EQ(restored.RandomSpread(), 0.5f);
    // Saving again shows a value that Restore dropped or read in the wrong order as a difference
    // in the bytes.
    EXPECT_EQ(SavedRecord(restored), saved);
}

class MusicTest : public SpeakerTest {};

TEST_F(MusicTest, ThreeActivationsStartFadeAndStartAgain) {
    vxMusic* music = Spawn<vxMusic>(Keys({{"name", "theme"}, {"s_shader", "tone"}, {"s_waitfortrigger", "1"}}));
    Activate(music);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(game.musicEntity.GetEntity(), music);
    // The start is followed by a fade to volume 0 over 0 s, which puts the level back at once if
    // an earlier fade-out had lowered it.
    EXPECT_EQ(sounds.calls, (Calls{"start 0", "fade 0 0 0"}));

    sounds.calls.clear();
    Activate(music);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(sounds.calls, (Calls{"fade 0 -60 20"}));
    // The sound has to last as long as its fade, so the stop is posted 20 s * 1000 = 20000 ms
    // ahead.
    EXPECT_EQ(PostedAt(music, Named("<stopMusic>")), game.time + 20000);

    sounds.calls.clear();
    // No time has passed, so the fade-out is still under way. The pending stop must be cancelled
    // as well, or the revived music would be cut when it came due.
    Activate(music);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(sounds.calls, (Calls{"fade 0 0 0"})) << "still playing: only the volume comes back";
    EXPECT_EQ(PostedAt(music, Named("<stopMusic>")), -1);
}

// A script's fade with a non-finite volume or time reaches no emitter: it warns, naming the entity.
TEST_F(MusicTest, ANonFiniteFadeIsRefused) {
    vxMusic* music = Spawn<vxMusic>(Keys({{"name", "theme"}, {"s_shader", "tone"}, {"s_waitfortrigger", "1"}}));
    Activate(music);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const std::pair<float, float>& fade : {std::make_pair(0.0f, nan), std::make_pair(nan, 1.0f),
                                                std::make_pair(-inf, 1.0f), std::make_pair(0.0f, inf)}) {
        sounds.calls.clear();
        // Cleared on each pass, so a size of 1 below means one warning per refused call.
        game.warnings.clear();
        music->FadeSound(0, fade.first, fade.second);
        EXPECT_TRUE(sounds.calls.empty());
        ASSERT_EQ(game.warnings.size(), 1u);
        // A result of 0 from find means the warning begins with this text. The rest holds the
        // refused numbers, and C libraries differ in how they print NaN and infinity.
        EXPECT_EQ(game.warnings[0].find("entity 'theme': fadeSound to "), 0u) << game.warnings[0];
    }
    sounds.calls.clear();
    // A finite fade still reaches the emitter unchanged, so the refusals above are due to the
    // values.
    music->FadeSound(0, -6.0f, 2.0f);
    EXPECT_EQ(sounds.calls, (Calls{"fade 0 -6 2"}));
}

TEST_F(MusicTest, ANoFadeMusicStopsAtOnce) {
    vxMusic* music = Spawn<vxMusic>(Keys({{"s_shader", "tone"}, {"s_waitfortrigger", "1"}, {"fadeout", "0"}}));
    music->StartMusic();
    sounds.calls.clear();
    // With a fadeout of 0 there is nothing to wait for: the sound is stopped inside this call,
    // with no fade logged.
    music->FadeOutMusic();
    EXPECT_EQ(sounds.calls, (Calls{"stop 0"}));
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(MusicTest, MusicWithoutASoundWarns) {
    // Without s_shader there is no sound to start, so StartMusic warns and leaves the entity not
    // playing.
    vxMusic* music = Spawn<vxMusic>(Keys({{"name", "silence"}}));
    music->StartMusic();
    EXPECT_EQ(game.warnings, (Calls{"Failed to start music entity 'silence'"}));
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(MusicTest, ASecondMusicEntityStopsTheFirst) {
    vxMusic* first = Spawn<vxMusic>(Keys({{"name", "one"}, {"s_shader", "tone"}, {"s_waitfortrigger", "1"}}));
    vxMusic* second = Spawn<vxMusic>(Keys({{"name", "two"}, {"s_shader", "tone"}, {"s_waitfortrigger", "1"}}));
    first->StartMusic();
    // The game holds one current music entity. Starting the second takes that place and stops the
    // first with a warning.
    second->StartMusic();
    EXPECT_EQ(game.musicEntity.GetEntity(), second);
    EXPECT_EQ(game.warnings, (Calls{"Music entity 'one' was already playing: stopped"}));
    // The first entity is looked at one frame later, so the test does not require it to be silent
    // as soon as the second starts.
    Advance(16);
    EXPECT_FALSE(first->IsPlaying());
}

}  // namespace
