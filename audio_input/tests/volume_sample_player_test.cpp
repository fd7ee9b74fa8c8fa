// The volume page's sample players: the looping sample while a slider is
// dragged and the channel level reaching every playing sound of its kind.
#include "audio_input/volume_sample_player.h"

#include "audio_fixture.h"
#include "audio_input/direct_sound.h"

namespace {

using audio_test::AudioTest;

class VolumeSamplePlayerTest : public AudioTest {
protected:
    static std::vector<DSSound*> Sounds() {
        // The list is copied under the lock so that a test can look through it afterwards without
        // holding it. The copy holds plain pointers and keeps no sound alive.
        std::lock_guard lock(SoundLock());
        const auto& list = DirectSound::GetSoundList();
        return {list.begin(), list.end()};
    }
};

TEST_F(VolumeSamplePlayerTest, SampleLoopsWhileStartedAndFollowsTheLevel) {
    WriteSound("sound\\se076.wav");
    effective_volumes().sound = 7000;
    sound::VolumeSamplePlayer player(sound::volume_samples[0]);
    player.Start();
    ASSERT_EQ(Sounds().size(), 1u);
    DSSound* sample = Sounds().front();
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(sample->GetStatus() & sound::kStatusPlaying, sound::kStatusPlaying);
    // Level 7000 lies 3000 below the full 10000, which gives the attenuation -3000.
    EXPECT_EQ(VolumeOf(sample), -3000);
    // A second start while it plays keeps the one sample.
    player.Start();
    EXPECT_EQ(Sounds().size(), 1u);
    effective_volumes().sound = 9000;
    player.UpdateVolume();
    EXPECT_EQ(VolumeOf(sample), -1000);
    player.Stop();
    EXPECT_FALSE(player.playing());
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(VolumeSamplePlayerTest, LevelReachesPlayingSoundsOfTheKindWithTheirShare) {
    WriteSound("sound\\hit.wav");
    effective_volumes().sound = 10000;
    sound::sound_list list;
    ASSERT_NE(PlaySoundByName("hit", 1.0f, 0.0f, &list), nullptr);
    ASSERT_NE(PlaySoundByName("hit", 0.5f, 0.0f, &list), nullptr);
    ASSERT_EQ(list.size(), 2u);
    effective_volumes().sound = 8000;
    // This player is not started and owns no sample. UpdateVolume walks the shared sound list by
    // kind, so it still reaches both "hit" sounds.
    sound::VolumeSamplePlayer(sound::volume_samples[0]).UpdateVolume();
    EXPECT_EQ(VolumeOf(list.front()), -2000);
    // The first sound was played at full and gets the plain 8000 - 10000 = -2000. The second was
    // played at 0.5, so the same -2000 is converted with that share.
    EXPECT_EQ(VolumeOf(list.back()), sound::attenuation_to_level(-2000, 0.5));
    // The sounds collected in the list are released here by the test itself.
    for (DSSound* s : list) s->Release();
}

TEST_F(VolumeSamplePlayerTest, MissingOrEmptySampleStaysSilent) {
    // No sample file is written in this test, so neither entry has anything to play.
    for (const auto& info : {sound::volume_samples[0], sound::volume_samples[2]}) {
        sound::VolumeSamplePlayer player(info);
        player.Start();
        EXPECT_FALSE(player.playing());
        EXPECT_TRUE(Sounds().empty());
    }
}

}  // namespace
