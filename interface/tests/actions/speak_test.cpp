// The voice scheduler: one speaker's voices never overlap, answers wait for
// the voice they answer, and muted voices leave their speakers free.
#include "interface/actions/speak.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio_input/tests/audio_fixture.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "interface/commands/interface.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::voice_request_t;

constexpr std::int32_t kHero = 5;
constexpr std::int32_t kFox = 7;

// Builds one 44-byte record: the key at offset 0 and the name at offset 8. The bytes start as
// zeros, so a short name stays terminated although only its characters are copied; it has to be at
// most 35 long for that.
std::vector<std::uint8_t> Record(std::uint32_t key, const char* name) {
    std::vector<std::uint8_t> out(44, 0);
    audio_test::PutU32(out, 0, key);
    std::memcpy(out.data() + 8, name, std::strlen(name));
    return out;
}

// The kind sits in the top byte above the speaker's number, so hero 5 with kind 33 gives
// 0x21000005. A speaker of 1 << 24 or more would run into the kind.
std::uint32_t Key(std::int32_t speaker, std::int32_t kind) {
    return static_cast<std::uint32_t>(speaker) | (static_cast<std::uint32_t>(kind) << 24);
}

// Fixture with a handful of sound files, a voice table naming them and a clock that moves only
// when a test calls Advance(). Moving the clock plays nothing by itself: a waiting voice gets its
// chance in the Pass() that follows.
class SpeakTest : public audio_test::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // How long each speaker is busy is kept outside the fixture, so it is cleared before and
        // after each test.
        Interface::reset_speakers_for_testing();
        for (const char* name : {"voice\\h1.wav", "voice\\h2.wav", "voice\\h15.wav",
                                 "voice\\h33.wav", "voice\\f2.wav", "sound\\sc025.wav"})
            WriteSound(name);
        std::vector<std::uint8_t> file = {'F', 'L', 'D', '0', 0, 0, 0, 0};
        for (const auto& record : {Record(Key(kHero, 1), "h1"), Record(Key(kHero, 2), "h2"),
                                   Record(Key(kHero, 15), "h15"), Record(Key(kFox, 2), "f2"),
                                   Record(Key(kHero, 33), "h33")})
            file.insert(file.end(), record.begin(), record.end());
        // The size field at offset 4 is filled in last, when the records are there: 8 + 5 x 44 =
        // 228 bytes.
        audio_test::PutU32(file, 4, static_cast<std::uint32_t>(file.size()));
        WriteFile("data\\btVoice.dat", file);
        sound::reset_named_sounds();
    }
    void TearDown() override {
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        Interface::reset_speakers_for_testing();
        AudioTest::TearDown();
    }
    // One scene pass at the current time.
    void Pass() {
        // The pass carries no time step; the voices go by the clock that Advance() moves.
        vessik::advance_info_t info;
        info.advancing = true;
        core_->advancers().call_each(info);
    }
    double Now() const { return elapsed_clock(); }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
};

TEST_F(SpeakTest, TwoQueuedVoicesOfOneSpeakerPlayAQuarterSecondApart) {
    Interface::speak_t::speak(*core_, {kHero, 0, 2}, {});
    const double first = Interface::speaker_busy_until(kHero);
    EXPECT_NEAR(first, Now() + 0.25, 1e-9) << "the first plays at once";
    EXPECT_EQ(SoundCount(), 1u);
    Interface::speak_t::speak(*core_, {kHero, 0, 2}, {});
    // The busy time moves on only when a voice plays, so an unchanged value shows that the second
    // one is still queued.
    EXPECT_EQ(Interface::speaker_busy_until(kHero), first) << "the second waits";
    Advance(240);
    Pass();
    EXPECT_EQ(Interface::speaker_busy_until(kHero), first) << "still waiting at 0.24 s";
    // 240 + 10 ms lands exactly on the end of the first voice, which is already enough for the
    // next to play.
    Advance(10);
    Pass();
    EXPECT_NEAR(Interface::speaker_busy_until(kHero), Now() + 0.25, 1e-9) << "played at 0.25 s";

    // Another speaker is not held up by the first.
    Interface::speak_t::speak(*core_, {kFox, 0, 2}, {});
    EXPECT_NEAR(Interface::speaker_busy_until(kFox), Now() + 0.25, 1e-9);
}

TEST_F(SpeakTest, AnAnswerWaitsForTheVoiceItAnswers) {
    Interface::speak_t::speak(*core_, {kHero, 0, 2}, {{2, {kFox, 2}}});
    const double hero = Interface::speaker_busy_until(kHero);
    // The answering speaker is marked busy until the hero's voice ends, before it has said
    // anything itself.
    EXPECT_EQ(Interface::speaker_busy_until(kFox), hero) << "the fox waits as long as the hero";
    Pass();
    EXPECT_EQ(Interface::speaker_busy_until(kFox), hero) << "not yet";
    Advance(250);
    Pass();
    EXPECT_NEAR(Interface::speaker_busy_until(kFox), Now() + 0.25, 1e-9) << "the answer played";
}

TEST_F(SpeakTest, ACallKindRingsAndMutedVoicesLeaveTheSpeakerFree) {
    Interface::speak_t::speak(*core_, {kHero, 0, 33}, {});
    EXPECT_EQ(SoundCount(), 2u) << "the voice and \"sc025\"";

    // Forgets the busy times of the first half, while the sound count goes on from 2.
    Interface::reset_speakers_for_testing();
    effective_volumes().voice = 0;
    Interface::speak_t::speak(*core_, {kFox, 0, 2}, {});
    EXPECT_EQ(Interface::speaker_busy_until(kFox), 0.0) << "nothing played, the fox is free";
    EXPECT_EQ(SoundCount(), 2u);
    // Requests of no speaker or no kind are ignored.
    effective_volumes().voice = 10000;
    // The volume is up again before these two requests, so the unchanged count is due to the
    // requests themselves and not to muting.
    Interface::speak_t::speak(*core_, {0, 0, 2}, {});
    Interface::speak_t::speak(*core_, {kFox, 0, 0}, {});
    EXPECT_EQ(SoundCount(), 2u);
}

TEST_F(SpeakTest, AVoiceListPlaysItsAtOnceKindsNowAndQueuesTheOthers) {
    Interface::interface_t ui({.advancers = &core_->advancers(), .core = core_.get()});
    const auto command =
        ui.driver_a().push(ui.play_voices({{kHero, 0, 2}, {kHero, 0, 1}, {kHero, 0, 15}}, {}));
    EXPECT_TRUE(command->finished());
    // Kind 1 plays although it is second in the list, and it makes the hero busy, which is why the
    // other two have to wait.
    EXPECT_EQ(SoundCount(), 1u) << "kind 1 at once; kinds 2 and 15 wait for the hero";
    Advance(250);
    Pass();
    // The two waiting kinds add one sound between them, from 1 to 2. The test doesn't say which of
    // them it is.
    EXPECT_EQ(SoundCount(), 2u) << "the queued pair plays as one choice";
}

}  // namespace
