// Speakers, voice volumes, the voice list and voice times over the device on
// the manual mixer.
#include "scenario/messages/speaker_voices.h"

#include <gtest/gtest.h>

#include "core/registry_values.h"
#include "scenario/tests/voice_fixture.h"

namespace {

using scenario_test::VoiceTest;

// Follows a voice from its name to the mixer: the two-letter prefix picks a speaker row (0 "Me", 1
// "Fa", 2 "La", 3 for no match), the row and the name's mark give the volume, and _playvoice makes
// a sound from the file and puts it in the scenario's voice list. Speaker words, the list, the
// frame state and the registry are shared state that tests set directly before a call. A voice
// file has to be written before its name can be played or measured.
TEST_F(VoiceTest, SpeakersAreFoundByPrefixWithoutCase) {
    const struct {
        const char* name;
        std::size_t speaker;
    } cases[] = {
        {"Me00001", 0}, {"fa00039", 1}, {"LA7", 2},
        {"Fa", 1},      {"F", 3},  // shorter than every prefix
        {"Xy001", 3},   {"", 3},        {nullptr, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSpeaker(c.name), c.speaker) << (c.name ? c.name : "null");
}

TEST_F(VoiceTest, VoiceVolumeFollowsNameMarksAndSpeakerSwitches) {
    // Marks the speakers as already set up, so that the first volume query does not write
    // first-use words over the table below.
    speaker_needs_init().fill(false);
    // Rows 0 to 2 are Me, Fa and La. The switch bits sit beside the volume in the same word, so Me
    // and La are silent although their volume part is 100.
    speaker_table() = {100 | kSpeakerOff, 60, 100 | kSpeakerGroupOff};
    const struct {
        const char* name;
        int volume;
    } cases[] = {
        {nullptr, 0},  {"", 0},      {"_Me001", 100},  // "_" plays whatever the speaker says
        {"*Fa001", 0},                                 // "*" never plays
        {"fa001", 60}, {"Me001", 0}, {"La001", 0},    {"Xy001", 100},  // the terminator row
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetVoiceVolume(c.name, false), c.volume) << (c.name ? c.name : "null");
    effective_volumes().voice = 0;
    EXPECT_EQ(GetVoiceVolume("Fa001", false), 0);
    // "_" gets past the overall voice volume as well as the speaker's own word: at 0 the plain
    // name is silent and the marked one still gives 100.
    EXPECT_EQ(GetVoiceVolume("_Fa001", false), 100);
}

TEST_F(VoiceTest, FirstUseOfASpeakerWritesItsWordWithTheGroupSwitch) {
    // The group value 0 switches Fa and La off together, while "MENS" is a stored word for Me.
    // Both must be in the registry before the words are loaded.
    ASSERT_EQ(write_registry_dword(0, L"voice", "female"), 1);
    ASSERT_EQ(write_registry_dword(40, L"voice", "MENS"), 1);
    load_speaker_words();
    EXPECT_FALSE(speaker_needs_init()[0]);  // stored: no first use
    EXPECT_TRUE(speaker_needs_init()[1]);
    // The volume query counts as the first use: it writes the missing word and clears the
    // speaker's needs-init mark, which is still set after loading.
    EXPECT_EQ(GetVoiceVolume("Fa001", false), 0);
    EXPECT_EQ(GetVoiceVolume("La001", false), 0);
    EXPECT_EQ(GetVoiceVolume("Me001", false), 40);
    win::Dword word = 0;
    ASSERT_TRUE(read_registry_dword(L"voice", win::kHkeyCurrentUser, "FEMALE_A", &word));
    // The new word keeps the volume 100 under the group switch bit, though the speaker is silent
    // for now.
    EXPECT_EQ(word, 100u | kSpeakerGroupOff);
    ASSERT_TRUE(read_registry_dword(L"voice", win::kHkeyCurrentUser, "MENS", &word));
    EXPECT_EQ(word, 40u);
    EXPECT_FALSE(speaker_needs_init()[1]);
    EXPECT_FALSE(speaker_needs_init()[2]);
}

TEST_F(VoiceTest, PlayVoiceStartsAListedVoiceAndEndsTheWaits) {
    WriteVoice("Fa00001");
    speaker_needs_init().fill(false);
    speaker_table()[1] = 50;
    scenario_frame_state_t& frame = scenario_frame_state();
    // The waits start away from their idle values, so the checks at the end show that playing the
    // voice cleared them.
    frame.auto_wait = 500;
    frame.voice_wait_state = 1;
    frame.voice_wait_end = 3.0;
    ASSERT_EQ(_playvoice("Fa00001"), 1);
    ASSERT_EQ(scenario_voices().voices.size(), 1u);
    DSSound* voice = scenario_voices().voices[0];
    EXPECT_TRUE(Playing(voice));
    EXPECT_STREQ(voice->name(), "Fa00001");
    EXPECT_EQ(voice->tag, sound::kKindVoice);
    EXPECT_EQ(voice->percent, 50);
    // The speaker's 50 percent reaches the mixer as the factor 0.5, turned into a level by the
    // same conversion the device uses.
    EXPECT_EQ(VolumeOf(voice), sound::attenuation_to_level(0, 0.5));
    EXPECT_TRUE(scenario_voices().playing);
    EXPECT_EQ(frame.auto_wait, 0u);
    EXPECT_EQ(frame.voice_wait_state, -1);
    EXPECT_EQ(frame.voice_wait_end, 0.0);
}

TEST_F(VoiceTest, TaggedNamesAndStopBeforePlay) {
    WriteVoice("Fa00001");
    WriteVoice("Me00001");
    // Played before the two switches are set, so there is an untagged voice for the stop to end.
    ASSERT_EQ(_playvoice("Me00001"), 1);
    ScenarioVoiceList& list = scenario_voices();
    list.tag_names = true;
    list.stop_before_play = true;
    ASSERT_EQ(_playvoice("Fa00001"), 1);
    ASSERT_EQ(list.voices.size(), 1u);
    EXPECT_STREQ(list.voices[0]->name(), "@@Fa00001");
    // The stopped voice is released as well as taken off the list; otherwise two sounds would be
    // counted.
    EXPECT_EQ(SoundCount(), 1u);
    // The request to stop first holds for one play only.
    EXPECT_FALSE(list.stop_before_play);
    // The stop cleared the played flag, but a voice plays.
    EXPECT_TRUE(list.playing);
}

TEST_F(VoiceTest, PlayVoiceReportsOnlyAFailedCreation) {
    EXPECT_EQ(_playvoice("Fa09999"), 0);   // no such file
    EXPECT_EQ(_playvoice("*Fa09999"), 1);  // silent: nothing to make
    WriteVoice("Fa00001");
    // The file exists and the name carries no mark, so skipping alone explains the empty list. The
    // result is still 1, as 0 is kept for a sound that could not be made.
    scenario_frame_state().skipping = true;
    EXPECT_EQ(_playvoice("Fa00001"), 1);  // skipped pages make no voice
    EXPECT_TRUE(scenario_voices().voices.empty());
    EXPECT_EQ(SoundCount(), 0u);
}

TEST_F(VoiceTest, VoiceTimeOfANamedVoiceIsItsLength) {
    WriteVoice("Fa00001", 0.5);
    EXPECT_NEAR(_getvoicetime("Fa00001"), 0.5, 1e-3);
    EXPECT_EQ(SoundCount(), 0u);  // measured, then released
    // The file is there, but a voice that never plays has no time to wait for; a missing file
    // gives 0 as well.
    EXPECT_EQ(_getvoicetime("*Fa00001"), 0.0);
    EXPECT_EQ(_getvoicetime("Fa09999"), 0.0);
}

// Without a name the time left of the longest playing voice, so that a wait
// on it does not cut a voice that has only just started.
TEST_F(VoiceTest, VoiceTimeWithoutANameIsTheLongestTimeLeft) {
    WriteVoice("Fa00001", 0.5);
    WriteVoice("Me00001", 1.0);
    EXPECT_EQ(_getvoicetime(nullptr), 0.0);
    ASSERT_EQ(_playvoice("Fa00001"), 1);
    ASSERT_EQ(_playvoice("Me00001"), 1);
    // A null name, an empty one and a bare "*" all ask for the time left. Of 0.5 and 1.0 seconds
    // the longer counts.
    EXPECT_NEAR(_getvoicetime("*"), 1.0, 0.01);
    // A quarter of the output rate is a quarter of a second of sound, so the longer voice has 1.0
    // - 0.25 = 0.75 seconds left.
    Mix(static_cast<std::size_t>(Device().mixer().output_rate() * 0.25));
    EXPECT_NEAR(_getvoicetime(""), 0.75, 0.02);
    // Index 1 is the Me voice, started second. Once stopped it no longer counts, and the Fa voice
    // has 0.5 - 0.25 = 0.25 seconds left.
    scenario_voices().voices[1]->Stop();
    EXPECT_NEAR(_getvoicetime(nullptr), 0.25, 0.02);
}

TEST_F(VoiceTest, StopSpeakerVoicesDropsOnlyThatSpeakersVoices) {
    WriteVoice("Fa00001");
    WriteVoice("Me00001");
    ASSERT_EQ(_playvoice("Fa00001"), 1);
    ASSERT_EQ(_playvoice("Me00001"), 1);
    // A name that matches no prefix stops nothing; it does not stand for all voices.
    StopSpeakerVoices("Xy001");
    EXPECT_EQ(scenario_voices().voices.size(), 2u);
    // Only the prefix counts, without case: "fA77" ends "Fa00001" although the numbers differ.
    StopSpeakerVoices("fA77");
    ASSERT_EQ(scenario_voices().voices.size(), 1u);
    EXPECT_STREQ(scenario_voices().voices[0]->name(), "Me00001");
    EXPECT_EQ(SoundCount(), 1u);
}

TEST_F(VoiceTest, LastVoiceNamesComeFromTheRegistryAndFollowCreatedVoices) {
    const auto store = [](const char* name, const char* text) {
        return write_registry_value(L"voice", win::kHkeyCurrentUser, name, win::kRegSz, text, 0);
    };
    store("S_Fa", "Fa00009");
    store("S_Me", "");
    store("S_", "Zz00001");
    const std::map<std::size_t, std::string> read = GetLastVoiceNames();
    // The value name is "S_" and the speaker's prefix. The empty text of Me is left out, and the
    // bare "S_" belongs to row 3, the one for names without a known prefix.
    EXPECT_EQ(read, (std::map<std::size_t, std::string>{{1, "Fa00009"}, {3, "Zz00001"}}));
    WriteVoice("Fa00001");
    DSSound* sound = nullptr;
    ASSERT_GE(CreateVoiceBuffer("Fa00001", &sound, nullptr), 0);
    ASSERT_NE(sound, nullptr);
    // The caller holds a reference to the created sound and has to release it.
    sound->Release();
    // Making the sound is enough to replace the stored "Fa00009"; it was never played.
    EXPECT_EQ(GetLastVoiceNames().at(1), "Fa00001");
}

}  // namespace
