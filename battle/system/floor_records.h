// The battle's records of the current floor: the floor word and its parts,
// the floor description, the drawn floor effect, the reveal-flag state and
// the record of how the layout was made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/basic_string.h"
#include "data/records/difficulty_record.h"
#include "data/records/floor_record.h"

namespace vessik::battle {

// Floor types (bits 16 to 23 of the floor word).
enum floor_type_t : std::uint32_t {
    kNormalFloor = 0,
    kMonsterFloor = 1,
    kRestFloor = 2,
    kBossFloor = 3,
    kEventFloor = 4,
    kRescueFloor = 5,
};

// Flag bits of the floor word above the type.
inline constexpr std::uint32_t kPreBoss = 1u << 25;  // a rest floor before a boss
inline constexpr std::uint32_t kNoRest = 1u << 26;   // a boss without rest floor
inline constexpr std::uint32_t kFixedSizeLayout = 1u << 29;

inline constexpr std::uint32_t floor_type(std::uint32_t word) {
    return (word >> 16) & 0xFFu;
}
inline constexpr std::uint32_t with_floor_type(std::uint32_t word, std::uint32_t type) {
    return (word & ~0x00FF0000u) | ((type & 0xFFu) << 16);
}

// What floor the battle is on.
struct floor_desc_t {
    std::uint32_t word = 0;
    std::int32_t serial = 0;
    std::int32_t level = 0;
    // 0 ordinary; 1 for the dungeons 0x25100008 and 0x25100009; 3 for
    // 0x2510000a ("ivalue" entry 12 at construction).
    std::int32_t dungeon_kind = 0;
    info::floorinf_t record;  // null when the serial has no record
    // A fixed room's size in cells; 0 for a generated layout.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The dungeon kind of a dungeon id.
std::int32_t dungeon_kind_of(std::int32_t dungeon);

// The rank of the three ranked dungeons (1 to 3) by their serial, 0 for
// every other: it picks the style's rank, the item lotteries' selector and
// the byte of a difficulty band's offset word.
std::int32_t dungeon_rank_of(std::uint32_t serial);

// The floor's drawn special state, one word saved whole: byte 0 the drawn
// kind (1 or 2); byte 1 bit 0 the kind happened for the first time in this
// game, bit 1 kind 1 in force, bit 2 kind 2 drawn.
struct floor_effect_t {
    std::uint32_t word = 0;

    std::uint8_t kind() const { return static_cast<std::uint8_t>(word); }
    std::uint8_t flags() const { return static_cast<std::uint8_t>(word >> 8); }
    void set_kind(std::uint8_t kind) { word = (word & ~0xFFu) | kind; }
    void set_flag(std::uint8_t bit) { word |= std::uint32_t{bit} << 8; }
};

// Draws the effect of the floor `desc` describes: kind 2, else kind 1, by
// the chances of its terrain record; the first chance of a kind in a game
// always succeeds. Draws from the dungeon record's own engine.
floor_effect_t draw_floor_effect(const floor_desc_t& desc);

// The floor records the screen shows while they exist: the alert and
// anacoustic indicators, the loss display, the darkness and the stw
// presentation (whose handle is never saved).
struct indicator_record_t {
    std::int32_t level = 1;
    float factor = 1.0f;
    std::int32_t extra = 0;
};
struct loss_record_t {
    std::int32_t level = 1;
};
struct darkness_record_t {
    float darkness = 0.0f;
};
struct stw_record_t {
    std::int32_t level = 1;
    std::shared_ptr<const void> presentation;
};

// The reveal flags (bit 0 map, 1 units, 2 portals, 3 traps, 4 fountains,
// 5 items, 6 with the others by the difficulty): word 0 the combination of
// words 1 (difficulty), 2 (items and skills), 3 (the active player's state)
// and 4 (typed toggles) and of the entries.
struct floor_state_t {
    explicit floor_state_t(const info::difficultyinf_t& difficulty);

    // word 0 := words 1 to 4 and every entry's flags, combined. Every
    // writer of a source word calls it afterwards.
    void refresh_flags();

    std::array<std::uint32_t, 5> words{};
    std::vector<std::pair<std::int32_t, std::uint32_t>> entries;
    // Values the turn logic keeps for the floor, saved in this order.
    std::int32_t first_value = 0;
    bool byte_value = false;
    std::int32_t second_value = 0;
    // The sight radius a detection gave the floor (0 none): the player sees
    // at least this far; forgetting the map takes it away. Not saved, as the
    // saved floor state has no place for it: a reloaded floor starts
    // without it.
    std::int32_t sight = 0;
    // The floor effect records of the turn logic; the floor opening shows
    // the alert and anacoustic indicators while they exist.
    std::shared_ptr<const indicator_record_t> alert;
    std::shared_ptr<const indicator_record_t> anacoustic;
    std::shared_ptr<const loss_record_t> loss;
    std::shared_ptr<darkness_record_t> darkness;
    std::shared_ptr<stw_record_t> stw;
    // Non-zero once a sacrifice targeted the player: the valets then keep
    // their distance and use no skills. Written by the sacrifice action;
    // not saved.
    std::int32_t sacrifice_mark = 0;
};

// The battle's turn record: the counters and flags the turn logic advances
// and the values it keeps for the battle driver.
struct turn_record_t {
    std::uint32_t first_counter = 1;
    std::uint32_t second_counter = 1;
    bool first_flag = true;
    bool second_flag = true;
    std::array<std::uint32_t, 2> driver_counters{};
    // The byte of the turn timing the driver reads: 1 on the first round.
    std::uint8_t timing = 0;
    std::int32_t driver_flag = 0;
    // Accumulates towards a battle configuration limit.
    std::int32_t gauge_counter = 0;
    // Set by the unit logic.
    bool event_flag = false;
};

// How the current layout was made, saved under "stratum".
struct stratum_source_t {
    std::int32_t type = 0;  // 1 from a room-table rank, 2 a fixed-size room
    std::int32_t ver = 0;   // the stage variant
    std::int32_t rank = 0;  // type 1
    std::int16_t x = 0;     // type 2: columns
    std::int16_t z = 0;     // type 2: rows
    basic_string_t<char> name;
};

}  // namespace vessik::battle
