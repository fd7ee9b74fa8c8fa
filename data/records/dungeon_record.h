// The "dungeon" save record: the state of the current expedition that
// survives a save and a load (the identification map of the items met, the
// position, counters, the music number, an optional level record) and its 29
// per-purpose random streams, seeded from the game's seed sequence.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/random_engine.h"
#include "data/items/item_rules.h"
#include "data/save/save_packer.h"

namespace vessik::data {

// The identification map kept both decoded and as the bytes it was loaded
// from: it is decoded on first use and encoded anew only when stale.
class identify_record_t {
public:
    identify_map_t& get();
    // The encoded map (an array of id, outcome pairs, the outcome negated
    // when the player identified the id), encoded first when stale.
    const std::vector<std::uint8_t>& bytes();
    // Loaded bytes: valid, not decoded.
    void set_stored_bytes(const std::uint8_t* begin, const std::uint8_t* end);
    // True when the decoded map changed since its bytes were made.
    bool stale() const { return decoded_ && map_.stale(); }

private:
    identify_map_t map_;
    std::vector<std::uint8_t> bytes_;
    bool decoded_ = true;
    bool bytes_valid_ = false;
};

// Reads an encoded identification map (ids that are no non-zero integer are
// skipped; an older boolean form reads as identified).
void decode_identify_map(const doc_node_t& root, identify_map_t& map);
void encode_identify_map(const identify_map_t& map, packer_t& out);

// The optional level record of an expedition: the companion that last left
// the floor while living on DP (a later one replaces it), for its return.
struct dungeon_level_t {
    std::int32_t x = 0;  // its cell
    std::int32_t z = 0;
    std::int32_t level = 0;  // its level triple
    std::int32_t best_level = 0;
    std::int32_t experience = 0;
    std::int32_t facing = 0;
    std::int32_t entry_value = 0;  // the further id the unit was made with
    std::int32_t id = 0;           // its btUnit record
    bool operator==(const dungeon_level_t&) const = default;
};

// A captured companion waiting to enter the battle: its valet id and the
// player's cell and facing at the capture.
struct pending_valet_t {
    std::int32_t valet_id = 0;
    std::int32_t x = 0;
    std::int32_t z = 0;
    std::int32_t facing = 0;
    bool operator==(const pending_valet_t&) const = default;
};

inline constexpr std::int32_t kNoPosition = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::size_t kDungeonStreams = 29;

struct dungeon_t {
    using stream_t = Xorshift::xorshift_t<32>;

    // Stream n, 1 to kDungeonStreams.
    stream_t& stream(std::size_t n) { return streams[n - 1]; }
    // Every stream takes the next value of `seed`, s1 first; every other
    // field its start value.
    static dungeon_t seeded(core::seed_sequence_t seed);
    // The game seed: "ivalue" entries 8 to 11.
    static core::seed_sequence_t game_seed();

    std::int32_t counter1 = 0;  // saved as unsigned, read as signed
    std::int32_t counter2 = 4;
    identify_record_t identify;
    std::array<stream_t, kDungeonStreams> streams{};
    std::uint8_t flag1 = 1;
    std::int32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::int32_t value3 = 0;
    std::uint32_t value4 = 0;
    std::int32_t x = kNoPosition;
    std::int32_t z = kNoPosition;
    std::uint8_t flag2 = 1;  // not saved
    // id -> two values; a value missing in a save reads as -1.
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> pairs;
    // Set when party companions were summoned on this floor (reset by the
    // floor change, cleared by an enemy's summon of floor enemies).
    std::uint8_t valets_summoned = 0;
    // Summons of floor enemies on this floor (reset by the floor change).
    std::int32_t summons = 0;
    std::int32_t value6 = 0;
    std::uint8_t flag4 = 0;
    std::int32_t value7 = 0;
    std::int32_t music_no = 0;
    std::optional<dungeon_level_t> level;
    double real = 0.0;
    std::int32_t value9 = 0;  // not saved
    std::int32_t value8 = 0;
    std::uint8_t flag5 = 0;  // not saved
    std::uint32_t floor_value = 0;
    // The companion that enters at the next computer-unit step; none while
    // null. Not saved.
    std::shared_ptr<const pending_valet_t> pending_valet;
};

// A new section's record is seeded from the game seed.
void start_section(dungeon_t& record);
// Encodes the identification map first when it is stale.
void encode_section(dungeon_t& record, packer_t& out);
// Reads the stored fields over the start values, then takes the load steps
// of s4 and s5 by the elapsed-time clock.
void decode_section(const doc_node_t& root, dungeon_t& record);
// With t the whole tenths of `seconds`: s4 takes t mod 7 steps and s5 t mod
// 13, so that a reloaded expedition does not replay the same draws.
void take_load_steps(dungeon_t& record, double seconds);

// The data side of BTL_OnInitializedFloor: the floor's value goes into the
// expedition's record, which turns stale. The battle refreshes its floor
// views itself.
void store_floor_value(std::uint32_t value);
// Takes the pending valet entry out of the expedition's record, which then
// counts as changed; null (the record untouched) when it holds none.
std::shared_ptr<const pending_valet_t> take_pending_valet();
// The data side of _BTL_StoreMusicNo.
void store_music_no(std::int32_t music_no);

}  // namespace vessik::data
