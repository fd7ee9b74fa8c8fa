// The voice table and voice playback.
#include "audio_input/voice_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "app/volume_scale.h"
#include "audio_input/voice_sources.h"
#include "core/random_seed.h"
#include "platform/win/byte_order.h"
#include "vlib/fld_load.h"

namespace sound {
namespace {

// The loaded flag tells "not read yet" from "read and empty", so an empty table is not read again
// at every lookup. The priorities are derived from the records and have to be cleared together
// with them.
struct VoiceTable {
    bool loaded = false;
    std::vector<voiceinf_t> records;
    std::vector<std::int32_t> group_priority;
};

VoiceTable& table() {
    static VoiceTable instance;
    return instance;
}

std::mutex& table_lock() {
    static std::mutex lock;
    return lock;
}

// Loads the table on first use. The lock covers the load, while the returned reference points into
// the shared vector, so callers must not keep it, or a record found through it, across
// unload_voice_table.
const std::vector<voiceinf_t>& records() {
    std::lock_guard lock(table_lock());
    VoiceTable& t = table();
    if (!t.loaded) {
        // "btVoice": 44-byte records in an FLD container in the data folder.
        const vdl_table_t file = vdl_load_table("btVoice", /*container=*/true, /*record_size=*/44);
        t.records = parse_voice_records(std::vector<std::uint8_t>(file.begin, file.end));
        // The binary search in find_voiceinf depends on this order. The sort is stable, so of
        // several records with one key the first in the file is the one found.
        std::stable_sort(t.records.begin(), t.records.end(),
                         [](const voiceinf_t& a, const voiceinf_t& b) { return a.key < b.key; });
        t.loaded = true;
    }
    return t.records;
}

// A name field is 12 bytes and ends with a zero only when the name is shorter, so the length is
// bounded as well as the terminator checked.
std::string TakeName(const std::uint8_t* field) {
    std::size_t length = 0;
    while (length < 12 && field[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::uint32_t g_random_state = 0;

std::int32_t Speaker(const voiceinf_t& record) {
    return record.flags & 1;
}

// A take "*door" is fetched as the effect "door", any other take as a voice; the voice volume
// setting applies to both. Null means the buffer could not be had or did not start, which lets the
// caller try another take.
buffer_ptr PlayTake(const voiceinf_t& record, const std::string& take, float level, float pan) {
    int kind = kKindVoice;
    std::string name = take;
    if (!name.empty() && name[0] == '*') {
        kind = kKindEffect;
        name.erase(0, 1);
    }
    buffer_ptr buffer = get_buffer(kind, name.c_str(), static_cast<std::uint8_t>(Speaker(record)));
    if (buffer == nullptr) return nullptr;
    if (!play_buffer(*buffer, level, pan, ScaleSoundVolume(effective_volumes().voice), nullptr)) {
        return nullptr;
    }
    return buffer;
}

// Splits the key back into its parts, reading each as a signed value of its width: 0x02010005
// gives group 2, sub 1 and number 5, while a group byte of 0xFF comes back as -1.
voice_handle_t HandleOf(const voiceinf_t& record, buffer_ptr buffer) {
    voice_handle_t handle;
    handle.buffer = std::move(buffer);
    handle.number = static_cast<std::int16_t>(record.key & 0xFFFF);
    handle.sub = static_cast<std::int8_t>((record.key >> 16) & 0xFF);
    handle.group = static_cast<std::int8_t>((record.key >> 24) & 0xFF);
    return handle;
}

bool VoicesAudible(float level) {
    return level > 0 && ScaleSoundVolume(effective_volumes().voice) > 0;
}

// Builds a table indexed by group on first use. A group's priority comes from its record with
// number 0, and a group without one keeps 0. The sub part is ignored, so with several such records
// the last in key order counts.
const std::vector<std::int32_t>& GroupPriority() {
    VoiceTable& t = table();
    if (t.group_priority.empty()) {
        int largest = -1;
        for (const voiceinf_t& record : records()) {
            // The group byte is read as signed: 200 becomes -56 and does not enlarge the table.
            // With groups 2 and 5 the table gets six entries.
            largest = std::max<int>(largest, static_cast<std::int8_t>(record.key >> 24));
        }
        t.group_priority.assign(static_cast<std::size_t>(largest + 1), 0);
        for (const voiceinf_t& record : records()) {
            const int group = static_cast<std::int8_t>(record.key >> 24);
            // Groups beyond 127 have no priority entry.
            if ((record.key & 0xFFFF) == 0 && group >= 0) t.group_priority[group] = record.priority;
        }
    }
    return t.group_priority;
}

// A group that is negative or past the end of the table ranks as 0.
std::int32_t PriorityOf(const voiceinf_t& record) {
    const int group = static_cast<std::int8_t>(record.key >> 24);
    const auto& priority = GroupPriority();
    return group >= 0 && static_cast<std::size_t>(group) < priority.size() ? priority[group] : 0;
}

}  // namespace

// Each part is masked to its width before it is combined, so a negative sub of -1 fills only its
// own byte and does not spill into the group. Group 2, sub 1, number 5 gives 0x02010005.
std::uint32_t voice_key(const voice_t& voice) {
    return (static_cast<std::uint32_t>(voice.group) & 0xFF) << 24 |
           (static_cast<std::uint32_t>(voice.sub) & 0xFF) << 16 |
           (static_cast<std::uint32_t>(voice.number) & 0xFFFF);
}

std::vector<voiceinf_t> parse_voice_records(const std::vector<std::uint8_t>& bytes) {
    std::vector<voiceinf_t> result;
    // Only whole records are decoded: 100 bytes give two records and the last 12 bytes are
    // ignored.
    for (std::size_t offset = 0; offset + kVoiceRecordSize <= bytes.size();
         offset += kVoiceRecordSize) {
        const std::uint8_t* p = bytes.data() + offset;
        voiceinf_t record;
        record.key = win::ReadLe32(p);
        record.priority = static_cast<std::int16_t>(win::ReadLe16(p + 4));
        record.flags = p[6];
        // The three 12-byte names at 8, 20 and 32 end exactly at the record size of 44. Byte 7 is
        // not read.
        record.name = TakeName(p + 8);
        record.alt1 = TakeName(p + 20);
        record.alt2 = TakeName(p + 32);
        result.push_back(std::move(record));
    }
    return result;
}

const voiceinf_t* find_voiceinf(std::uint32_t key) {
    const auto& all = records();
    auto it =
        std::lower_bound(all.begin(), all.end(), key,
                         [](const voiceinf_t& record, std::uint32_t k) { return record.key < k; });
    // The search stops at the first key not below the wanted one, which may be a larger key, so
    // equality is checked before the record is returned.
    return it != all.end() && it->key == key ? &*it : nullptr;
}

// The next lookup reads the table again. Record pointers handed out earlier are invalid from here
// on.
void unload_voice_table() {
    std::lock_guard lock(table_lock());
    VoiceTable& t = table();
    t.records.clear();
    t.group_priority.clear();
    t.loaded = false;
}

buffer_ptr play_voiceinf(const voiceinf_t& record, float level, float pan) {
    const std::string main_name =
        !record.name.empty() && record.name[0] == '*' ? record.name.substr(1) : record.name;
    // An empty name or a lone "*" ends here, which also makes reading the first character below
    // valid.
    if (main_name.empty() || !VoicesAudible(level)) return nullptr;
    if (record.name[0] != '*') {
        const int speaker =
            speaker_volumes().speaker_volume(record.name.c_str(), Speaker(record) != 0);
        // The product is only tested, and the takes are played with the plain level. The negated
        // comparison also turns away a level that is not a number.
        if (speaker <= 0 || !(static_cast<float>(speaker) * level / 100.0f > 0)) return nullptr;
    }
    std::uint32_t takes = 0;
    const std::string* alternatives[2] = {&record.alt2, &record.alt1};
    for (int i = 0; i < 2; ++i) {
        const std::string& take = *alternatives[i];
        if (take.empty()) continue;
        // The count is set by the first alternative present: 3 with alt2, 2 with alt1 alone. With
        // both, alt2 is tried on two draws of three, then alt1 on two of three of the rest; the
        // main take gets what remains.
        if (takes == 0) takes = static_cast<std::uint32_t>(2 - i) + 1;
        if (voice_random_below(takes) != 0) {
            // A take that fails to play falls through to the next one instead of ending the voice.
            if (buffer_ptr played = PlayTake(record, take, level, pan)) return played;
        }
    }
    return PlayTake(record, record.name, level, pan);
}

std::uint32_t voice_random() {
    // A zero state stands for "not seeded": draw until the seed word is not 0.
    while (g_random_state == 0) g_random_state = draw_seed_word();
    std::uint32_t x = g_random_state;
    // These shifts never turn a non-zero state into zero, so the "not seeded" mark cannot arise by
    // itself. State 1 becomes 270369 and the result is 135184.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_random_state = x;
    return x >> 1;
}

// A count of 0 or 1 gives 0 without drawing, so the random sequence does not advance.
std::uint32_t voice_random_below(std::uint32_t count) {
    return count <= 1 ? 0 : voice_random() % count;
}

// A non-zero state makes the following draws repeatable; zero makes the next draw fetch a fresh
// seed.
void seed_voice_random(std::uint32_t state) {
    g_random_state = state;
}

}  // namespace sound

std::int32_t effective_voice_volume() {
    return ScaleSoundVolume(effective_volumes().voice);
}

void set_voice_factor(sound::buffer_t& voice, float factor) {
    sound::update_level(voice, factor);
}

sound::voice_handle_t PlayVoice(const std::vector<sound::voice_t>& voices, float level, float pan) {
    using namespace sound;
    if (voices.empty()) return {};
    // A single voice keeps its identity in the handle even when it has no record or its buffer is
    // null. Number 0 or group 0 stands for no voice and gives an empty handle.
    if (voices.size() == 1) {
        const voice_t& voice = voices.front();
        if (voice.number == 0 || voice.group == 0 || !VoicesAudible(level)) return {};
        voice_handle_t handle;
        handle.number = voice.number;
        handle.sub = voice.sub;
        handle.group = voice.group;
        if (const voiceinf_t* record = find_voiceinf(voice_key(voice))) {
            handle.buffer = play_voiceinf(*record, level, pan);
        }
        return handle;
    }
    if (!VoicesAudible(level)) return {};
    std::vector<const voiceinf_t*> found;
    for (const voice_t& voice : voices) {
        if (const voiceinf_t* record = find_voiceinf(voice_key(voice))) found.push_back(record);
    }
    if (found.empty()) return {};
    if (found.size() == 1) return HandleOf(*found[0], play_voiceinf(*found[0], level, pan));
    // Shuffles by swapping each element with one at or before it. This has to come before the
    // stable sort, which then keeps the random order among equal priorities.
    for (std::size_t i = 1; i < found.size(); ++i) {
        std::swap(found[i], found[voice_random_below(static_cast<std::uint32_t>(i + 1))]);
    }
    // Lower values are tried first: with priorities 2, 1, 1 the two ones come first in random
    // order, then the 2.
    std::stable_sort(found.begin(), found.end(), [](const voiceinf_t* a, const voiceinf_t* b) {
        return PriorityOf(*a) < PriorityOf(*b);
    });
    // The first candidate that really starts is the result; if none does, the handle is empty.
    for (const voiceinf_t* record : found) {
        if (buffer_ptr played = play_voiceinf(*record, level, pan)) {
            return HandleOf(*record, std::move(played));
        }
    }
    return {};
}
