// The 44-byte records of the battle voice table "btVoice", laid out for the
// record tool that writes the sample's table; the audio layer decodes the
// same bytes when it loads the table (audio_input/voice_table.cpp).
#pragma once

#include <cstdint>

#include "data/records/record_field.h"

namespace info {

struct voice_record_layout_t {
    static constexpr std::uint32_t kRecordSize = 44;
    static constexpr std::uint32_t kTakeSize = 12;

    // group << 24 | sub << 16 | number: a voice category, 0 and the unit
    // kind whose voice it is.
    static constexpr record_field_t kKey{"key", 0, field_kind_t::u32};
    // Read in a group's record of number 0: the group's speaking priority.
    static constexpr record_field_t kPriority{"priority", 4, field_kind_t::i16};
    static constexpr record_field_t kFlags{"flags", 6, field_kind_t::u8};
    // The takes; a name starting with "*" is a sound effect's.
    static constexpr record_field_t kName{"name", 8, field_kind_t::u8, kTakeSize, 1};
    static constexpr record_field_t kAlt1{"alt1", 20, field_kind_t::u8, kTakeSize, 1};
    static constexpr record_field_t kAlt2{"alt2", 32, field_kind_t::u8, kTakeSize, 1};
    static constexpr const record_field_t* kFields[] = {&kKey,  &kPriority, &kFlags,
                                                        &kName, &kAlt1,     &kAlt2};
};

}  // namespace info
