// Background voice channels: the candidates, the bag drawn with the
// channel's generator, fades and the foreground voices that hold a channel.
#include "scenario/messages/back_voices.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "core/random_seed.h"
#include "scenario/tests/voice_fixture.h"

namespace {

class BackVoicesTest : public scenario_test::VoiceTest {
protected:
    back_voice_channel_t& Channel(int number) { return back_voice_channels().at(number); }
    void Start(int number, std::initializer_list<back_voice_candidate_t> candidates) {
        const std::vector<back_voice_candidate_t> list(candidates);
        _backvoice(number, false, false, list);
    }
};

// The reference seed of the xorshift128 generator.
constexpr std::array<std::uint32_t, 4> kReferenceSeed = {123456789u, 362436069u, 521288629u,
                                                         88675123u};

TEST_F(BackVoicesTest, GeneratorIsXorshift128) {
    back_voice_channel_t channel;
    channel.random = kReferenceSeed;
    std::vector<std::uint32_t> drawn;
    for (int i = 0; i < 5; ++i) drawn.push_back(NextBackVoiceRandom(channel));
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{3701687786u, 458299110u, 2500872618u, 3633119408u,
                                                 516391518u}));
}

// Each new channel draws its generator's state from the seeding source; a
// channel started again keeps its generator.
TEST_F(BackVoicesTest, ANewChannelIsSeededFromTheSeedingSource) {
    std::uint32_t next = 7;
    const auto counting = [&next]() -> std::optional<std::uint32_t> { return next++; };
    set_random_source_for_testing(counting);
    Start(1, {{"Fa00001", 50}});
    const std::array<std::uint32_t, 4> first = Channel(1).random;
    Start(2, {{"Fa00001", 50}});
    next = 7;
    set_random_source_for_testing(counting);
    std::array<std::uint32_t, 4> expected{};
    seed_xorshift(expected);
    set_random_source_for_testing({});
    EXPECT_EQ(first, expected);
    EXPECT_NE(Channel(2).random, first);
    EXPECT_NE(first, kReferenceSeed);
    NextBackVoiceRandom(Channel(1));
    const std::array<std::uint32_t, 4> advanced = Channel(1).random;
    Start(1, {{"Fa00002", 50}});
    EXPECT_EQ(Channel(1).random, advanced);
}

TEST_F(BackVoicesTest, BackVoiceTakesTheNamedCandidatesInOrder) {
    Start(0, {{"Fa00001", 50}});
    EXPECT_TRUE(back_voice_channels().empty());
    Start(2, {{"Fa00001", 50}, {"", 0}, {"Fa00002", 100}});
    ASSERT_EQ(Channel(2).candidates.size(), 2u);
    EXPECT_EQ(Channel(2).candidates[0].name, "Fa00001");
    EXPECT_EQ(Channel(2).candidates[0].weight, 50);
    EXPECT_EQ(Channel(2).candidates[1].name, "Fa00002");
    EXPECT_TRUE(Channel(2).loop);
    Start(2, {});
    EXPECT_FALSE(Channel(2).loop);

    // The replay keeps the channel quiet until it ends.
    replay_state().replaying = true;
    Start(3, {{"Fa00001", 50}});
    EXPECT_FALSE(Channel(3).loop);
    replay_state().replaying = false;
    ResumeBackVoiceChannels();
    EXPECT_TRUE(Channel(3).loop);
    EXPECT_FALSE(Channel(2).loop);
}

// From the reference seed the bag of three candidates, each twice, is drawn
// from its end in this order; each voice starts when the one before has
// ended.
TEST_F(BackVoicesTest, EachCandidatePlaysTwicePerBagInTheSeededOrder) {
    for (const char* name : {"Fa00001", "Fa00002", "Fa00003"}) WriteVoice(name);
    Start(1, {{"Fa00001", 100}, {"Fa00002", 50}, {"Fa00003", 100}});
    back_voice_channel_t& channel = Channel(1);
    channel.random = kReferenceSeed;
    std::vector<std::string> played;
    for (int i = 0; i < 7; ++i) {
        UpdateBackVoiceChannel(channel, 0.5);
        DSSound* current = channel.current.get();
        ASSERT_TRUE(Playing(current)) << i;
        played.push_back(channel.current_name);
        EXPECT_EQ(current->percent, channel.current_name == "Fa00002" ? 50 : 100);
        current->Stop();
    }
    EXPECT_EQ(played, (std::vector<std::string>{"Fa00003", "Fa00002", "Fa00002", "Fa00001",
                                                "Fa00001", "Fa00003", "Fa00001"}));
}

TEST_F(BackVoicesTest, ASameSpeakerVoiceFadesTheChannelWithinHalfASecond) {
    WriteVoice("Fa00001", 2.0);
    WriteVoice("Fa00002", 2.0);
    Start(1, {{"Fa00002", 100}});
    back_voice_channel_t& channel = Channel(1);
    UpdateBackVoiceChannel(channel, 0.0);
    DSSound* background = channel.current.get();
    ASSERT_TRUE(Playing(background));
    const sound::Long full = VolumeOf(background);

    ASSERT_EQ(_playvoice("Fa00001"), 1);
    UpdateBackVoiceChannel(channel, 0.5);  // the next check
    EXPECT_EQ(channel.current.sound, nullptr);
    ASSERT_EQ(channel.fading.size(), 1u);
    UpdateBackVoiceChannel(channel, 0.25);
    EXPECT_LT(VolumeOf(background), full);
    UpdateBackVoiceChannel(channel, 0.25);
    EXPECT_TRUE(channel.fading.empty());
    EXPECT_EQ(SoundCount(), 1u);  // only the foreground voice
    // While it plays the channel stays quiet.
    UpdateBackVoiceChannel(channel, 0.5);
    EXPECT_EQ(channel.current.sound, nullptr);
}

TEST_F(BackVoicesTest, MuteFadesTheVoiceAndFailedCandidatesWaitFiveSeconds) {
    WriteVoice("Fa00002", 2.0);
    Start(1, {{"Fa00002", 100}});
    back_voice_channel_t& channel = Channel(1);
    UpdateBackVoiceChannel(channel, 0.0);
    ASSERT_NE(channel.current.get(), nullptr);
    settings_values().BackMute = 1;
    UpdateBackVoiceChannel(channel, 0.5);
    EXPECT_EQ(channel.current.sound, nullptr);
    EXPECT_EQ(channel.fading.size(), 1u);

    settings_values().BackMute = 0;
    Start(4, {{"Fa09998", 100}, {"Fa09999", 100}});
    UpdateBackVoiceChannel(Channel(4), 0.0);
    EXPECT_EQ(Channel(4).current.sound, nullptr);
    EXPECT_EQ(Channel(4).check_timer, 5.0);
}

TEST_F(BackVoicesTest, StopFadesOutAndTheResetStopsAtOnce) {
    WriteVoice("Fa00002", 2.0);
    Start(1, {{"Fa00002", 100}});
    UpdateBackVoiceChannel(Channel(1), 0.0);
    _stopbackvoice(1);
    EXPECT_FALSE(Channel(1).loop);
    EXPECT_TRUE(Channel(1).candidates.empty());
    EXPECT_EQ(Channel(1).fading.size(), 1u);
    ClearBackVoiceChannels();
    EXPECT_TRUE(back_voice_channels().empty());
    EXPECT_EQ(SoundCount(), 0u);
}

// The device destroys every sound when it restarts; what the channels and
// the channel sound list held is then left alone, not released again.
TEST_F(BackVoicesTest, SoundsHeldAcrossADeviceRestartAreLeftAlone) {
    WriteVoice("Fa00002", 2.0);
    WriteSound("sound\\se001.wav");
    Start(1, {{"Fa00002", 100}});
    UpdateBackVoiceChannel(Channel(1), 0.0);
    _playsound("se001", "rain", 100, 1);
    ASSERT_EQ(SoundCount(), 2u);
    ASSERT_GE(DirectSound::Initialize(main_window_), 0);
    EXPECT_EQ(Channel(1).current.get(), nullptr);
    UpdateBackVoiceChannel(Channel(1), 0.5);  // plays the next voice on the new device
    EXPECT_NE(Channel(1).current.get(), nullptr);
    StopChannelSounds();
    ClearBackVoiceChannels();
    EXPECT_EQ(SoundCount(), 0u);
}

}  // namespace
