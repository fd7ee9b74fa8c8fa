// Small queries over the master tables that the camp, the battle and the
// scripts share: finds by key, the level and experience rules of a level
// record, classifications of skill and item records, and a few helpers of
// numbers and texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/records/master_tables.h"

namespace info {

// The skill whose id is the first word of `record` (an item or entry that
// starts with a skill id); null for a null record.
skillinf_t skillinf_of(const std::uint8_t* record);
// Ids 0x25000000 to 0x25FFFFFF: the first floor in table order whose serial
// is the id; other ids by id.
floorinf_t floorinf_by_id_or_serial(std::int32_t id);
// The "btRaceNo" value of a race (key: race, 0x10020), or 0.
std::uint32_t raceno_value(std::int32_t race);

// The experience at which level `n` starts: 0 below 1, 2147483647 when the
// level table has no record `n` (records counted from 0 in file order).
std::int32_t levelinf_exp(std::int32_t n);

// Item category 1 to 13 of an item's skill record.
std::int32_t item_category(const skillinf_t& record);
// 2 when bit 1 of the record's second byte is set, 1 when that byte is
// otherwise non-zero, else 0.
std::int32_t flag_level(const std::uint8_t* record);

// A condition mask byte over two state bytes.
struct condition_mask_t {
    static bool matches(std::uint8_t mask, std::uint8_t s0, std::uint8_t s1);
};

// The entry form of a selected record the camp and the battle share.
struct record_entry_t {
    const std::uint8_t* record = nullptr;
    std::int32_t count = 0;
    std::uint8_t flag = 1;
};
// The skills of the "btMaster" record `master_id` learnt at `level` (from <=
// level < to) or reached by `reach`; empty for id 0 or no record.
std::vector<record_entry_t> entries_for_level(std::int32_t master_id, std::int32_t level,
                                              std::int32_t reach);

// Up to six cells, each a 16-bit threshold in the low half and its result
// in the high half, ending at a zero threshold: the result half of the
// first threshold at least `value`, else `fallback`.
const std::uint16_t* first_at_least(std::int32_t value, const std::array<std::uint32_t, 6>& cells,
                                    const std::uint16_t* fallback);

}  // namespace info

namespace vessik::data {

// A level record: the level, the highest level reached and the experience.
struct level_t {
    // What set_level did: 2 a new best level, 1 up, -1 down, 0 unchanged
    // (then from and to are 0 too).
    struct change_t {
        std::int32_t change = 0;
        std::int32_t from = 0;
        std::int32_t to = 0;
        bool operator==(const change_t&) const = default;
    };

    // Level 1, best 1, exp 0 moved to `level` within `cap`.
    static level_t make(std::int32_t level, std::int32_t cap);
    // Clamps exp into the level's band (after setting it to 0 when `reset`
    // is 1) and raises best to the level.
    void fix_exp(std::int32_t reset);
    // Sets the level (at most `cap`; below 1 gives level 1 with exp 0).
    change_t set_level(std::int32_t new_level, std::int32_t cap, std::int32_t reset);

    std::int32_t level = 1;
    std::int32_t best = 1;
    std::int32_t exp = 0;
    bool operator==(const level_t&) const = default;
};

// The level for `exp`: the index of the last level record whose threshold
// is at most `exp`, at least 1.
std::int32_t level_for_exp(std::int32_t exp);

// The level cap of a kind: 0 configuration integer 6, 2 32767, any other
// configuration integer 8, each with the caller's default.
std::int32_t level_cap(std::int32_t kind, std::int32_t fallback = 100);

}  // namespace vessik::data

// "0x%08x" of `id` in the next of eight rotating buffers: the text stays
// valid for eight further calls. Safe from any thread.
const char* hex_id_text(std::int32_t id);
// The name of a game object from the text table (group 1); ids whose top
// byte is 0x26, 0x29 or 0x2A are looked up by their low 24 bits. Without a
// text: hex_id_text(id).
const char* id_text(std::int32_t id);
// The name of an equipment slot: 0 "none", -1 "seal", 2 "weapon_not_use", 22
// "protect_not_use", other known slots from the interface texts (group 0),
// anything else hex_id_text(slot). The text stays valid until the text
// table unloads or for eight further hex_id_text calls.
const char* equip_slot_name(std::int32_t slot);
// A narrow copy of `text`, empty for null.
std::string string_from_nullable(const char* text);
// `length` narrow units (negative: up to the zero; null: empty) in the thread's ANSI code page,
// as wide text.
std::wstring wide_from_narrow(const char* text, std::int32_t length);
// The next representable double below `x`; NaN and -infinity unchanged,
// +infinity gives the largest finite value, 0 and -0 the negative real
// nearest 0.
double float_next_below(double x);
// (cos(angle) x length, sin(angle) x length) in single precision.
std::array<float, 2> polar_vector(float angle, float length);
