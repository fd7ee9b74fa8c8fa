// The speaker table and its words.
#include "app/speaker_table.h"

#include <algorithm>

#include "core/registry_values.h"

namespace {

std::array<std::uint32_t, kSpeakers.size()> DefaultWords() {
    std::array<std::uint32_t, kSpeakers.size()> words;
    words.fill(kSpeakerDefaultWord);
    return words;
}

std::array<std::uint32_t, kSpeakers.size()> g_words = DefaultWords();

// True means that a speaker's word still waits for its first use, so every flag starts true until
// `load_speaker_words` finds a stored value.
std::array<bool, kSpeakers.size()> NoSpeakerUsed() {
    std::array<bool, kSpeakers.size()> flags;
    flags.fill(true);
    return flags;
}

std::array<bool, kSpeakers.size()> g_needs_init = NoSpeakerUsed();

// Reads the registry at each call, so a changed group switch counts from the next call on. The
// preset 1 makes an absent value count as on.
bool GroupSwitchOn(bool female) {
    win::Dword on = 1;
    read_registry_dword(L"voice", win::kHkeyCurrentUser, female ? "female" : "male", &on);
    return on != 0;
}

}  // namespace

std::array<std::uint32_t, kSpeakers.size()>& speaker_table() {
    return g_words;
}

std::array<bool, kSpeakers.size()>& speaker_needs_init() {
    return g_needs_init;
}

void InitSpeakerWordOnFirstUse(std::size_t index) {
    if (index >= kSpeakers.size() || !g_needs_init[index]) return;
    // Cleared before the word is made, so the default is built once and later calls return at the
    // check above.
    g_needs_init[index] = false;
    std::uint32_t word = kSpeakerDefaultWord;
    if (!GroupSwitchOn(kSpeakers[index].female)) word |= kSpeakerGroupOff;
    g_words[index] = word;
    // The group bit is stored too: with the group off, 100 | 0x20000 = 0x20064 is written.
    // `load_speaker_words` drops that bit and works it out again.
    write_registry_dword(word, L"voice", kSpeakers[index].key);
}

void SetSpeakerWord(int check_box, int volume, bool on) {
    for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
        if (kSpeakers[i].check_box != check_box) continue;
        // Bits 18 to 31 are not the voice page's: they stay as they were.
        const int kept = volume == kSpeakerSilent ? volume : std::clamp(volume, 0, 100);
        // For example 0x50064 (volume 100, off, bit 18 set) becomes 0x4001E for volume 30, on,
        // group on. The mask turns the silent -1 into 0xFFFF, which keeps it out of the switch
        // bits.
        std::uint32_t word = (g_words[i] & ~(kSpeakerVolumeMask | kSpeakerOff | kSpeakerGroupOff)) |
                             (static_cast<std::uint32_t>(kept) & kSpeakerVolumeMask);
        if (!on) word |= kSpeakerOff;
        if (!GroupSwitchOn(kSpeakers[i].female)) word |= kSpeakerGroupOff;
        g_words[i] = word;
        return;
    }
}

void load_speaker_words() {
    for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
        const speaker_t& speaker = kSpeakers[i];
        win::Dword word = kSpeakerDefaultWord;
        g_needs_init[i] = !read_registry_dword(L"voice", win::kHkeyCurrentUser, speaker.key, &word);
        // The stored volume is kept as it is (read as a signed 16-bit value,
        // 0xFFFF is -1: silent); only the group bit follows the switch.
        word &= ~kSpeakerGroupOff;
        if (!GroupSwitchOn(speaker.female)) word |= kSpeakerGroupOff;
        g_words[i] = word;
    }
}

void reset_speaker_table_for_testing() {
    g_words = DefaultWords();
    g_needs_init = NoSpeakerUsed();
}
