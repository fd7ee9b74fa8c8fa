// Music through the "MUSIC" window: whole and streamed pieces, the intro and
// loop parts, fades, pause and stop, against a mixer the test advances.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "audio_fixture.h"
#include "platform/sound/buffer.h"
#include "platform/win/code_page.h"
#include "platform/win/path.h"

namespace {

using audio_test::AudioTest;
using audio_test::MakeWave;
using audio_test::ManualTimers;
using audio_test::NumberedFrames;

template <typename Predicate>
bool WaitFor(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class MusicTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        bgm_set_poll_interval_for_testing(2);
        bgm_set_wait_round_for_testing(2);
        ASSERT_TRUE(bgm_create_window());
    }
    void TearDown() override {
        bgm_stop();
        bgm_set_poll_interval_for_testing(100);
        bgm_set_wait_round_for_testing(100);
        AudioTest::TearDown();
    }

    // Writes a piece of `frames` numbered frames tagged `tag`; returns its samples.
    std::vector<std::int16_t> WritePiece(const std::string& path, std::size_t frames,
                                         std::int16_t tag) {
        const auto bytes = NumberedFrames(frames, tag);
        WriteFile(path, MakeWave(bytes));
        std::vector<std::int16_t> samples(frames * 2);
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        return samples;
    }

    void Play(int mode, const char* path) {
        bgm_send(sound::kBgmPlay, static_cast<std::uintptr_t>(mode),
                 reinterpret_cast<std::intptr_t>(path));
        ASSERT_TRUE(WaitFor([] { return bgm_running(); }));
    }

    // Mixes `frames` frames in chunks of 64 KB, letting the thread refill
    // after each chunk when `streamed`.
    std::vector<std::int16_t> MixAll(std::size_t frames, bool streamed) {
        std::vector<std::int16_t> out;
        constexpr std::size_t kChunk = 16384;
        std::size_t unrefilled = 0;
        for (std::size_t done = 0; done < frames; done += kChunk) {
            const std::uint32_t refills = bgm_refill_count();
            const std::size_t count = std::min(kChunk, frames - done);
            const auto part = Mix(count);
            out.insert(out.end(), part.begin(), part.end());
            unrefilled += count * 4;
            if (streamed && unrefilled >= sound::kBgmRefillThreshold) {
                EXPECT_TRUE(WaitFor([refills] { return bgm_refill_count() > refills; }));
                unrefilled = 0;
            }
        }
        return out;
    }

    static std::vector<std::int16_t> Silence(std::size_t frames) {
        return std::vector<std::int16_t>(frames * 2, 0);
    }
    static std::vector<std::int16_t> Join(std::initializer_list<std::vector<std::int16_t>> parts) {
        std::vector<std::int16_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // The number of the music sound while it lives. Numbers, unlike
    // addresses, are never reused by a later sound.
    static std::optional<std::uint32_t> PlayingNumber() {
        std::lock_guard lock(SoundLock());
        if (!bgm_sound_alive()) return std::nullopt;
        return bgm_sound()->number();
    }
    // Waits until the streaming thread has gone round its loop twice more, so
    // that anything it would do after what the test did is done.
    static bool TwoMorePolls() {
        const std::uint32_t polls = bgm_poll_count();
        return WaitFor([polls] { return bgm_poll_count() >= polls + 2; });
    }
    static bool SoundLooping() {
        std::lock_guard lock(SoundLock());
        DSSound* s = bgm_sound();
        return s != nullptr && (s->GetStatus() & sound::kStatusLooping) != 0;
    }
};

TEST_F(MusicTest, ShortPieceInModeZeroPlaysOnceWithoutRefills) {
    const auto piece = WritePiece("music\\short.wav", 25600, 1);  // 100 KB
    Play(0, "music\\short.wav");
    EXPECT_FALSE(SoundLooping());
    EXPECT_EQ(MixAll(25600 + 2000, false), Join({piece, Silence(2000)}));
    ASSERT_TRUE(TwoMorePolls());
    EXPECT_EQ(bgm_refill_count(), 0u);
}

TEST_F(MusicTest, ShortPieceInModeOneLoopsTheWholeBufferWithoutRefills) {
    const auto piece = WritePiece("music\\loop.wav", 25600, 1);
    Play(1, "music\\loop.wav");
    EXPECT_TRUE(SoundLooping());
    EXPECT_EQ(MixAll(25600 * 2, false), Join({piece, piece}));
    ASSERT_TRUE(TwoMorePolls());
    EXPECT_EQ(bgm_refill_count(), 0u);
}

TEST_F(MusicTest, LongPieceStreamsAndThenPlaysSilence) {
    const auto piece = WritePiece("music\\long.wav", 262144, 3);  // 1 MB
    Play(0, "music\\long.wav");
    EXPECT_TRUE(SoundLooping());
    const auto out = MixAll(262144 + 65536 * 2, true);
    EXPECT_TRUE(out == Join({piece, Silence(65536 * 2)}));
    EXPECT_GE(bgm_refill_count(), 16u);
}

// The path tables name music by its full system path; streaming opens it as
// it is, not under the program folder a second time.
TEST_F(MusicTest, APieceNamedByItsFullPathStreams) {
    const auto piece = WritePiece("music\\bgm05a.wav", 262144, 3);  // 1 MB
    const std::string path = CPathTable::Get(path_category::kMusic, 5);
    ASSERT_FALSE(win::PathIsRelative(win::ToWide(win::kCodePageAnsi, path))) << path;
    Play(0, path.c_str());
    EXPECT_TRUE(MixAll(262144, true) == piece);
}

TEST_F(MusicTest, ModeTwoPlaysTheIntroOnceThenLoopsTheSecondPart) {
    const auto intro = WritePiece("music\\bgm03a.wav", 25600, 1);
    const auto loop = WritePiece("music\\bgm03b.wav", 15000, 2);
    Play(2, "music\\bgm03a.wav");
    EXPECT_TRUE(SoundLooping());
    // The ring beyond the intro is filled before anything was played.
    ASSERT_TRUE(WaitFor([] { return bgm_refill_count() >= 1; }));
    const auto out = MixAll(25600 + 15000 * 5, true);
    EXPECT_TRUE(out == Join({intro, loop, loop, loop, loop, loop}));
    EXPECT_EQ(bgm_current_path(), "music\\bgm03b.wav");

    // A request for the intro again restarts the music.
    const std::optional<std::uint32_t> before = PlayingNumber();
    ASSERT_TRUE(before);
    Play(2, "music\\bgm03a.wav");
    ASSERT_TRUE(WaitFor([before] {
        const std::optional<std::uint32_t> now = PlayingNumber();
        return now && *now != *before;
    }));
}

TEST_F(MusicTest, ModeTwoWithoutALoopPartLoopsTheIntro) {
    const auto intro = WritePiece("music\\solo_a.wav", 10000, 1);
    Play(2, "music\\solo_a.wav");
    ASSERT_TRUE(WaitFor([] { return bgm_refill_count() >= 1; }));
    const auto out = MixAll(10000 * 3, true);
    EXPECT_TRUE(out == Join({intro, intro, intro}));
    EXPECT_EQ(bgm_current_path(), "music\\solo_b.wav");
}

TEST_F(MusicTest, RequestForThePiecePlayingChangesNothing) {
    WritePiece("music\\same.wav", 1000, 1);
    Play(1, "music\\same.wav");
    const std::optional<std::uint32_t> playing = PlayingNumber();
    ASSERT_TRUE(playing);
    Play(1, "MUSIC\\SAME.WAV");
    // A restart ends the playing stream, which releases its sound, before
    // the request returns.
    EXPECT_EQ(PlayingNumber(), playing);
    EXPECT_EQ(bgm_threads_ended(), 0u);
}

TEST_F(MusicTest, TheThreadKeepsItsOwnCopyOfThePath) {
    WritePiece("music\\own.wav", 1000, 1);
    char path[32] = "music\\own.wav";
    bgm_send(sound::kBgmPlay, 1, reinterpret_cast<std::intptr_t>(path));
    std::memset(path, 'x', sizeof path - 1);
    // The thread publishes the path it plays once it has started; the caller's
    // buffer was overwritten before that.
    EXPECT_TRUE(WaitFor([] { return bgm_current_path() == "music\\own.wav"; }));
    EXPECT_TRUE(bgm_running());
}

TEST_F(MusicTest, FadeToSilenceTakesTwentyStepsOfFiveHundred) {
    WritePiece("music\\fade.wav", 1000, 1);
    Play(1, "music\\fade.wav");
    EXPECT_EQ(bgm_volume(), 10000);
    bgm_set_fade(1000, 0);
    for (int i = 1; i <= 20; ++i) {
        Advance(50);
        ASSERT_EQ(bgm_volume(), 10000 - 500 * i) << i;
    }
    EXPECT_FALSE(ManualTimers::Stop(bgm_window(), sound::kBgmFadeTimer));
    sound::Long volume = 1;
    bgm_sound()->buffer()->GetVolume(&volume);
    EXPECT_EQ(volume, -10000);

    // Shorter than one period: a single step.
    bgm_set_fade(30, 8000);
    Advance(50);
    EXPECT_EQ(bgm_volume(), 8000);
    EXPECT_FALSE(ManualTimers::Stop(bgm_window(), sound::kBgmFadeTimer));
    bgm_sound()->buffer()->GetVolume(&volume);
    EXPECT_EQ(volume, RatioToAttenuation(0.8));
}

TEST_F(MusicTest, PauseKeepsThePositionAndElapsedTimeReadsZeroMeanwhile) {
    WritePiece("music\\pause.wav", 20000, 1);
    Play(1, "music\\pause.wav");
    Mix(1000);
    bgm_pause(1);
    EXPECT_EQ(bgm_send(sound::kBgmElapsed), 0);
    EXPECT_EQ(bgm_sound()->GetStatus() & sound::kStatusPlaying, 0u);
    const auto silent = Mix(100);
    EXPECT_EQ(silent, std::vector<std::int16_t>(200, 0));
    bgm_pause(0);
    const auto resumed = Mix(1);
    EXPECT_EQ(resumed[0], 1000);
}

TEST_F(MusicTest, StopEndsTheThreadAndFreesTheSound) {
    WritePiece("music\\stop.wav", 262144, 1);
    Play(1, "music\\stop.wav");
    Mix(20000);
    bgm_stop();
    EXPECT_FALSE(bgm_running());
    EXPECT_EQ(bgm_sound(), nullptr);
    EXPECT_EQ(SoundCount(), 0u);
    EXPECT_EQ(bgm_send(sound::kBgmElapsed), 0);
}

TEST_F(MusicTest, StopReturnsWhileTheThreadIsStuckAndTheThreadEndsOnItsOwn) {
    {
        // The thread's first step waits for the sound lock, held here.
        std::lock_guard hold(SoundLock());
        bgm_send(sound::kBgmPlay, 0, reinterpret_cast<std::intptr_t>("music\\stuck.wav"));
        bgm_stop();  // gives up waiting after its bound
        EXPECT_FALSE(bgm_running());
        EXPECT_EQ(bgm_sound(), nullptr);
    }
    // The released thread, asked to end, loads nothing and touches nothing.
    ASSERT_TRUE(WaitFor([] { return bgm_threads_ended() == 1; }));
    EXPECT_EQ(LogText().find("music\\stuck.wav"), std::string::npos);
    EXPECT_EQ(SoundCount(), 0u);
}

// Holds every streaming thread at its start until opened.
struct StartGate {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool open = false;
    static inline int entered = 0;
    static void Pass() {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [] { return open; });
    }
    static void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    static void Close() {
        std::lock_guard lock(mutex);
        open = false;
        entered = 0;
    }
    static int Entered() {
        std::lock_guard lock(mutex);
        return entered;
    }
};

// A thread that a stop or the window gave up on could run on past the sound
// device it plays through: destroying the window waits, past the rounds a
// request waits, until every thread has ended.
TEST_F(MusicTest, DestroyingTheWindowWaitsUntilEveryThreadHasEnded) {
    struct Case {
        const char* name;
        bool stopped_first;
    };
    for (const Case c : {Case{"current", false}, Case{"given up by a stop", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bgm_create_window());
        StartGate::Close();
        bgm_set_thread_start_hook_for_testing(&StartGate::Pass);
        bgm_send(sound::kBgmPlay, 0, reinterpret_cast<std::intptr_t>("music\\late.wav"));
        ASSERT_TRUE(WaitFor([] { return StartGate::Entered() == 1; }));
        if (c.stopped_first) bgm_send(sound::kBgmStop);  // gives up after its rounds
        EXPECT_EQ(bgm_threads_ended(), 0u);
        // The gate opens once the window has waited more rounds than a play
        // request would (or, failing that, once the window is gone).
        const std::uint32_t rounds = bgm_wait_rounds();
        std::atomic<bool> destroyed{false};
        std::thread opener([&] {
            WaitFor([&] { return destroyed || bgm_wait_rounds() > rounds + 10; });
            StartGate::Open();
        });
        bgm_destroy_window();
        EXPECT_EQ(bgm_threads_ended(), 1u);
        destroyed = true;
        opener.join();
        bgm_set_thread_start_hook_for_testing(nullptr);
        ASSERT_TRUE(WaitFor([] { return bgm_threads_ended() == 1; }));
    }
}

TEST_F(MusicTest, RefusedRefillEndsTheThreadAfterFreeingTheSound) {
    WritePiece("music\\refuse.wav", 262144, 1);
    Play(0, "music\\refuse.wav");
    sound::Buffer::FailLocksForTesting(1);
    Mix(16384);
    ASSERT_TRUE(WaitFor([] { return !bgm_running(); }));
    EXPECT_EQ(bgm_sound(), nullptr);
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(MusicTest, DeviceRestartUnderTheThreadEndsItWithoutTouchingTheSound) {
    WritePiece("music\\restart.wav", 262144, 1);
    Play(1, "music\\restart.wav");
    ASSERT_GE(DirectSound::Initialize(main_window_), 0);
    ASSERT_TRUE(WaitFor([] { return !bgm_running(); }));
    EXPECT_EQ(bgm_sound(), nullptr);
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(MusicTest, MissingFilePlaysNothing) {
    bgm_send(sound::kBgmPlay, 0, reinterpret_cast<std::intptr_t>("music\\none.wav"));
    ASSERT_TRUE(WaitFor([] { return bgm_threads_ended() == 1; }));
    EXPECT_FALSE(bgm_running());
    EXPECT_EQ(bgm_sound(), nullptr);
}

TEST_F(MusicTest, WindowIsRefusedWithoutADevice) {
    bgm_destroy_window();
    DirectSound::Shutdown();
    EXPECT_FALSE(bgm_create_window());
    EXPECT_EQ(bgm_set_fade(1000, 0), 0u);
    EXPECT_EQ(bgm_stop(), 0);
}

}  // namespace
