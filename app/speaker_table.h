// The speakers whose voices the scenario plays, and the word per speaker
// that holds its volume and switches. The scenario player reads the words
// when it plays a voice; the voice page and start-up set them.
#pragma once

#include <array>
#include <cstdint>

// One speaker of the fixed table.
struct speaker_t {
    int check_box;           // the speaker's check box on the voice page
    bool female;             // the group switch that covers it: "female", else "male"
    const char* short_code;  // the start of its voice file names
    const char* key;         // its value name in section "voice"
};

inline constexpr std::array<speaker_t, 3> kSpeakers = {{
    {/*check_box=*/1191, /*female=*/false, "Me", "MENS"},
    {/*check_box=*/1036, /*female=*/true, "Fa", "FEMALE_A"},
    {/*check_box=*/1192, /*female=*/true, "La", "LADIES"},
}};

// Speaker word: bits 0 to 15 the volume 0 to 100 (read as a signed 16-bit
// value: a stored 0xFFFF is -1, silent), bit 16 the speaker is off, bit 17
// its group is off.
inline constexpr std::uint32_t kSpeakerVolumeMask = 0xFFFF;
inline constexpr std::uint32_t kSpeakerOff = 1u << 16;
inline constexpr std::uint32_t kSpeakerGroupOff = 1u << 17;
inline constexpr std::uint32_t kSpeakerDefaultWord = 100;
inline constexpr int kSpeakerSilent = -1;

// The volume of a speaker word, read as the signed 16-bit value it is.
inline int SpeakerVolume(std::uint32_t word) {
    return static_cast<std::int16_t>(word & kSpeakerVolumeMask);
}

// The words in table order (initially volume 100, on, group on).
std::array<std::uint32_t, kSpeakers.size()>& speaker_table();

// Per speaker, whether its word still waits for its first use (initially
// set; start-up sets it for a speaker with no stored value).
std::array<bool, kSpeakers.size()>& speaker_needs_init();

// The first use of speaker `index` whose word still waits for it: the word
// becomes volume 100, on, with bit 17 from its group switch, and is stored
// under the speaker's key, so that the voice page finds it next time.
// Nothing for a speaker already used or an index past the table.
void InitSpeakerWordOnFirstUse(std::size_t index);

// Sets the word of the speaker with check box `check_box` (others: nothing):
// the volume clamped to 0 to 100 (the silent -1 kept as it is), bit 16 when
// not `on`, bit 17 when its
// group switch ("male" or "female" in section "voice", 1 when absent) is off;
// bits 18 to 31 are kept.
void SetSpeakerWord(int check_box, int volume, bool on);

// Start-up: every speaker's stored value (100 when absent) into the table as
// stored, only its group bit taken from the current group switches; a
// speaker without a stored value waits for its first use.
void load_speaker_words();

void reset_speaker_table_for_testing();
