// Sounds and voices by name: the cache, levels, pans and the voice table.
#include <algorithm>
#include <cstring>

#include "audio_fixture.h"
#include "audio_input/input_device_adapter.h"
#include "audio_input/voice_table.h"

namespace {

using audio_test::AudioTest;
using sound::Long;

// The speakers' own volumes as the scenario player would give them.
class TestSpeakerVolumes final : public sound::speaker_volumes_i {
public:
    // The callback is a plain function pointer, so the lambdas passed in must capture nothing.
    explicit TestSpeakerVolumes(int (*volume_of)(const char* name)) : volume_of_(volume_of) {}
    int speaker_volume(const char* name, bool remember) override {
        // Keeps the flag of the latest query, so a test can see how the player asked as well as
        // what it got.
        remembered = remember;
        return volume_of_(name);
    }
    bool remembered = false;

private:
    int (*volume_of_)(const char* name);
};

class SoundByNameTest : public AudioTest {
protected:
    // Clearing after the releases matters because tests pass the same list to the next
    // PlaySoundByName and would otherwise find old pointers in it.
    static void ReleaseAll(sound::sound_list& list) {
        for (DSSound* s : list) s->Release();
        list.clear();
    }
};

TEST(SoundConversionTest, AttenuationToLevelAndPan) {
    // Halving the scale costs 999, which is added to the attenuation: -1000 at 0.5 gives -1999.
    // The sum stops at -10000, so -12000 at 0.5 doesn't go below it.
    const std::tuple<int, double, int> levels[] = {{-1000, 0.5, -1999},
                                                   {0, 0.5, -999},
                                                   {0, 1.0, 0},
                                                   {-10000, 1.0, -10000},
                                                   {-12000, 0.5, -10000}};
    for (const auto& [attenuation, scale, expected] : levels) {
        EXPECT_EQ(sound::attenuation_to_level(attenuation, scale), expected) << attenuation;
    }
    // The pan uses the same curve as the level with the side as its sign: 0.5 leaves half for the
    // other side, hence 999. A full pan is 10000, and -2.0 is held at the -1.0 result.
    const std::pair<float, Long> pans[] = {{-0.5f, -999},   {0.5f, 999},     {1.0f, 10000},
                                           {-1.0f, -10000}, {-2.0f, -10000}, {0.0f, 0}};
    for (const auto& [pan, expected] : pans)
        EXPECT_EQ(sound::pan_to_attenuation(pan), expected) << pan;
}

TEST_F(SoundByNameTest, NamesDifferingInCaseShareOneEntry) {
    WriteSound("sound\\se001.wav");
    const auto first = PlaySoundByName("se001");
    const auto second = PlaySoundByName("SE001");
    ASSERT_NE(first, nullptr);
    // Both calls return the same buffer because the name is upper-cased before the lookup, yet
    // each call starts a sound of its own: one cache entry, two sounds.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->name, "SE001");
    EXPECT_EQ(first->kind, sound::kKindEffect);
    EXPECT_EQ(sound::buffer_cache_size(), 1u);
    EXPECT_EQ(SoundCount(), 2u);
}

TEST_F(SoundByNameTest, TheLeastRecentlyUsedEntryIsEvictedPastCapacity) {
    // Writes 129 files, s0 to s128, one more than the 128 entries the cache holds.
    for (int i = 0; i <= 128; ++i) WriteSound("sound\\s" + std::to_string(i) + ".wav");
    // Each use a millisecond after the one before.
    const auto use = [this](const std::string& name) {
        // The clock moves only when told to, and uses made at the same time would leave no single
        // oldest entry to evict.
        Advance(1);
        return sound::get_buffer(1, name.c_str(), 0);
    };
    for (int i = 0; i < 128; ++i) ASSERT_NE(use("s" + std::to_string(i)), nullptr);
    ASSERT_NE(use("s0"), nullptr);  // s1 is now the oldest
    EXPECT_EQ(sound::buffer_cache_size(), 128u);
    const auto held = use("s1");
    ASSERT_NE(use("s1"), nullptr);  // a hit evicts nothing
    EXPECT_EQ(sound::buffer_cache_size(), 128u);
    ASSERT_NE(use("s2"), nullptr);
    // From oldest to newest the entries are now s3 to s127, then s0, s1 and s2, since the last
    // three were used again. The 129th name is a miss in a full cache, so s3 makes room for it.
    ASSERT_NE(use("s128"), nullptr);  // s3 goes
    EXPECT_EQ(sound::buffer_cache_size(), 128u);
    EXPECT_FALSE(sound::buffer_cache_has("s3"));
    EXPECT_TRUE(sound::buffer_cache_has("s1"));
    EXPECT_TRUE(sound::buffer_cache_has("s128"));
    EXPECT_EQ(held->size, 400u);  // a held buffer lives on
}

TEST_F(SoundByNameTest, TheGameCoresCacheClearEmptiesTheCache) {
    WriteSound("sound\\kept.wav");
    ASSERT_NE(PlaySoundByName("kept"), nullptr);
    ASSERT_EQ(sound::buffer_cache_size(), 1u);
    // The device is built after the entry was cached, so its clear has to reach the cache shared
    // with PlaySoundByName and not one of its own.
    vessik::di_input_device_t device;
    device.clear_sound_cache();
    EXPECT_EQ(sound::buffer_cache_size(), 0u);
}

TEST_F(SoundByNameTest, FailedLoadLogsNothingAndIsRetried) {
    EXPECT_EQ(PlaySoundByName("late"), nullptr);
    // A failed load leaves an entry behind, but that entry must not block later plays: once the
    // file exists, the same name is read again.
    EXPECT_TRUE(sound::buffer_cache_has("late"));
    EXPECT_EQ(LogText().find("File not found."), std::string::npos);
    // Loading a missing file directly does log "File not found.", so playing by name has to hold
    // the log back. This checks that logging is on again afterwards.
    EXPECT_EQ(log_enabled, 1);
    WriteSound("sound\\late.wav");
    EXPECT_NE(PlaySoundByName("late"), nullptr);
}

TEST_F(SoundByNameTest, LevelAboveOnePlaysTwoSoundsAtHalfTheLevel) {
    WriteSound("sound\\two.wav");
    // A volume of 9000 out of 10000 is an attenuation of -1000, the base for the levels expected
    // below.
    effective_volumes().sound = 9000;
    sound::sound_list list;
    ASSERT_NE(PlaySoundByName("two", 1.5f, 0.0f, &list), nullptr);
    ASSERT_EQ(list.size(), 2u);
    // A level of 1.5 is more than one buffer can give, so it's split over two sounds of 0.75 each,
    // both starting from -1000.
    for (DSSound* s : list) EXPECT_EQ(VolumeOf(s), sound::attenuation_to_level(-1000, 0.75));
    ReleaseAll(list);

    // Exactly 1.0 isn't split: one sound at the plain -1000. The pan of -0.5 becomes -999, as in
    // the conversion table above.
    ASSERT_NE(PlaySoundByName("two", 1.0f, -0.5f, &list), nullptr);
    ASSERT_EQ(list.size(), 1u);
    Long pan = 0;
    list.front()->buffer()->GetPan(&pan);
    EXPECT_EQ(pan, -999);
    EXPECT_EQ(VolumeOf(list.front()), -1000);
    ReleaseAll(list);
}

TEST_F(SoundByNameTest, SilentSettingsPlayNothing) {
    WriteSound("sound\\quiet.wav");
    effective_volumes().sound = 0;
    EXPECT_EQ(PlaySoundByName("quiet"), nullptr);
    EXPECT_EQ(PlaySoundByName("quiet", 0.0f), nullptr);
    EXPECT_EQ(PlaySoundByName(""), nullptr);
    EXPECT_EQ(SoundCount(), 0u);
    // Back to full, so that only the limit added next can be what silences the sound.
    effective_volumes().sound = 10000;
    // A volume limit that silences the sound effects.
    AddVolumeLimit(0.0, /*music=*/false, /*sound=*/true);
    UpdateVolumeLimits();
    // Makes sure the limit really brings a full volume down to 0 before the play that depends on
    // it.
    ASSERT_EQ(ScaleSoundVolume(10000), 0);
    EXPECT_EQ(PlaySoundByName("quiet"), nullptr);
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(SoundByNameTest, StarNamePlaysAVoiceScaledByItsSpeaker) {
    WriteSound("voice\\abc.wav");
    // The speaker is asked for in upper case without the star. Any other spelling gets 0 here,
    // which would silence the voice and fail the test.
    TestSpeakerVolumes speakers(
        [](const char* name) { return std::strcmp(name, "ABC") == 0 ? 50 : 0; });
    sound::set_speaker_volumes(&speakers);
    sound::sound_list list;
    const auto played = PlaySoundByName("*abc", 1.0f, 0.0f, &list);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->kind, sound::kKindVoice);
    // The speaker's 50 percent multiplies the requested 1.0, giving 0.5. With the voice volume at
    // full the attenuation starts from 0, so the sound ends at the value for (0, 0.5).
    EXPECT_FLOAT_EQ(played->level, 0.5f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(VolumeOf(list.front()), sound::attenuation_to_level(0, 0.5));
    ReleaseAll(list);
}

TEST_F(SoundByNameTest, VolumeScopeLowersBothVolumesWhileItLives) {
    EffectiveVolumes& volumes = effective_volumes();
    volumes.sound = 9000;
    volumes.voice = 8000;
    // Within a scope of factor 0.5 the volumes are those the settings give
    // at 50 percent: RatioToVolume(50% x 100% x 50%) for the sound effects.
    settings_values().SoundVolume = 50;
    settings_values().VoiceVolume = 100;
    settings_values().MasterVolume = 100;
    // The voice setting is 100 percent, so factor 0.5 gives it a ratio of 0.5 against 0.25 for the
    // effects. Factor 1.0 leaves the hand-set 9000 and 8000 alone instead of working them out from
    // the settings.
    const std::tuple<float, int, int> cases[] = {
        {0.0f, 0, 0}, {0.5f, RatioToVolume(0.25), RatioToVolume(0.5)}, {1.0f, 9000, 8000}};
    for (const auto& [factor, sound_volume, voice_volume] : cases) {
        {
            sound::volume_scope_t scope(factor);
            EXPECT_EQ(volumes.sound, sound_volume) << factor;
            EXPECT_EQ(volumes.voice, voice_volume) << factor;
        }
        // The inner braces have ended the scope by now. It must bring back the values it found,
        // which were set by hand, so computing them afresh from the settings wouldn't do.
        EXPECT_EQ(volumes.sound, 9000);
        EXPECT_EQ(volumes.voice, 8000);
    }
}

TEST_F(SoundByNameTest, PlayedSoundsFreeThemselves) {
    WriteSound("sound\\gone.wav");
    ASSERT_NE(PlaySoundByName("gone"), nullptr);
    EXPECT_EQ(SoundCount(), 1u);
    // Nothing here releases the sound. Once the mixer has run past its end and the clock has moved
    // on, it has to leave the list by itself.
    Mix(200);
    Advance(1000);
    EXPECT_EQ(SoundCount(), 0u);
}

// Voice table records.
std::vector<std::uint8_t> Record(std::uint32_t key, std::int16_t priority, std::uint8_t flags,
                                 const char* name, const char* alt1 = "", const char* alt2 = "") {
    // A record is 44 bytes: the key at 0, the priority at 4, the flags at 6 and three names of 12
    // bytes at 8, 20 and 32. Starting from zeros supplies the padding of short names and leaves an
    // unused take empty.
    std::vector<std::uint8_t> out(44, 0);
    audio_test::PutU32(out, 0, key);
    audio_test::PutU16(out, 4, static_cast<std::uint16_t>(priority));
    out[6] = flags;
    // Names are 12-byte fields, zero-padded, without a zero when full.
    const auto put_name = [&out](std::size_t at, const char* text) {
        std::memcpy(out.data() + at, text, std::min<std::size_t>(std::strlen(text), 12));
    };
    put_name(8, name);
    put_name(20, alt1);
    put_name(32, alt2);
    return out;
}

// The voice table "btVoice" in the data folder: the records in an FLD0
// container.
class VoiceTest : public SoundByNameTest {
protected:
    void SetTable(std::vector<std::vector<std::uint8_t>> records) {
        // The container's header is 8 bytes, the tag and a size. The size counts the header too,
        // so it can be filled in only after the records are appended: one record gives 8 + 44 =
        // 52.
        std::vector<std::uint8_t> file = {'F', 'L', 'D', '0', 0, 0, 0, 0};
        for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
        audio_test::PutU32(file, 4, static_cast<std::uint32_t>(file.size()));
        WriteFile("data\\btVoice.dat", file);
        // Comes after the write, so that the next lookup works from this table and not from one
        // loaded earlier.
        sound::reset_named_sounds();
    }
};

TEST_F(VoiceTest, RecordWithOnlyAMainTakeAlwaysPlaysIt) {
    WriteSound("voice\\main.wav");
    SetTable({Record(0x01000005, 0, 0, "main")});
    const sound::voiceinf_t* record = sound::find_voiceinf(0x01000005);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(sound::find_voiceinf(0x01000006), nullptr);
    // The take is drawn at random, so one seed proves little; over 19 seeds the two empty
    // alternates must not be picked once.
    for (std::uint32_t seed = 1; seed < 20; ++seed) {
        sound::seed_voice_random(seed);
        const auto played = sound::play_voiceinf(*record, 1.0f, 0.0f);
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(played->name, "MAIN");
    }
}

TEST_F(VoiceTest, TakeChoiceFollowsTheRandomSequence) {
    for (const char* take : {"voice\\t0.wav", "voice\\t1.wav", "voice\\t2.wav"}) WriteSound(take);
    SetTable({Record(0x02000001, 0, 0, "t0", "t1", "t2")});
    const sound::voiceinf_t* record = sound::find_voiceinf(0x02000001);
    ASSERT_NE(record, nullptr);
    std::uint32_t state = 0x1234567;
    // Repeats the player's generator step for step: a 32-bit xorshift whose lowest bit is dropped
    // before the remainder. A change to the player's generator, or to how many draws it makes, has
    // to be matched here.
    auto draw = [&state](std::uint32_t count) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state >> 1) % count;
    };
    sound::seed_voice_random(0x1234567);
    int seen[3] = {};
    for (int i = 0; i < 60; ++i) {
        std::string expected = "T2";
        // T2 costs one draw, the other takes two. Drawing twice each time would put the sequences
        // out of step. The odds are 2/3 for T2, 2/9 for T1 and 1/9 for T0, about 40, 13 and 7 of
        // the 60 plays.
        if (draw(3) == 0) expected = draw(3) != 0 ? "T1" : "T0";
        const auto played = sound::play_voiceinf(*record, 1.0f, 0.0f);
        ASSERT_NE(played, nullptr);
        ASSERT_EQ(played->name, expected) << i;
        ++seen[expected[1] - '0'];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], seen[0]);
}

TEST_F(VoiceTest, SeveralCandidatesTryTheSmallestGroupPriorityFirst) {
    WriteSound("voice\\g1.wav");
    WriteSound("voice\\g2.wav");
    // The key holds the group in its top byte and the number below it, so 0x02000007 is number 7
    // of group 2. Records with number 0 carry the group's priority: 3 for group 1 and 1 for group
    // 2.
    SetTable({Record(0x01000000, 3, 0, "x"), Record(0x02000000, 1, 0, "x"),
              Record(0x01000005, 0, 0, "g1"), Record(0x02000007, 0, 0, "g2")});
    for (std::uint32_t seed = 1; seed < 10; ++seed) {
        sound::seed_voice_random(seed);
        // Group 2 has the smaller priority, so number 7 wins for each seed although it's listed
        // second. Number 9 of group 3 has no record at all.
        const auto handle = PlayVoice({{5, 0, 1}, {7, 0, 2}, {9, 0, 3}});
        ASSERT_NE(handle.buffer, nullptr);
        EXPECT_EQ(handle.buffer->name, "G2");
        EXPECT_EQ(handle.number, 7);
        EXPECT_EQ(handle.group, 2);
    }
    // One candidate: its own numbers, whatever plays.
    const auto one = PlayVoice({{5, 0, 1}});
    EXPECT_EQ(one.number, 5);
    EXPECT_EQ(one.group, 1);
    ASSERT_NE(one.buffer, nullptr);
    // Group 0 with number 5 matches no key in the table, so there is nothing to play.
    EXPECT_EQ(PlayVoice({{5, 0, 0}}).buffer, nullptr);
    EXPECT_EQ(PlayVoice({}).buffer, nullptr);
}

TEST_F(VoiceTest, SilencedSpeakerOrVoiceVolumePlaysNothing) {
    WriteSound("voice\\hush.wav");
    SetTable({Record(0x01000001, 0, 1, "hush")});
    const sound::voiceinf_t* record = sound::find_voiceinf(0x01000001);
    ASSERT_NE(record, nullptr);
    TestSpeakerVolumes silent([](const char*) { return 0; });
    sound::set_speaker_volumes(&silent);
    EXPECT_EQ(sound::play_voiceinf(*record, 1.0f, 0.0f), nullptr);
    // The speaker is asked, with remember set, even though the answer of 0 means that nothing will
    // play.
    EXPECT_TRUE(silent.remembered);
    // With the speaker at full volume, only the voice setting of 0 is left to stop the sound.
    TestSpeakerVolumes full([](const char*) { return 100; });
    sound::set_speaker_volumes(&full);
    effective_volumes().voice = 0;
    EXPECT_EQ(sound::play_voiceinf(*record, 1.0f, 0.0f), nullptr);
    EXPECT_EQ(SoundCount(), 0u);
}

}  // namespace
