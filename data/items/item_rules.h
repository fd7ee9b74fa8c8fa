// What the rules of items need from around them: the identification map of
// the current dungeon, the battle context's seal guard and the engines and
// drop context of a new equipment piece.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "core/random_engine.h"
#include "data/rules/random_picks.h"

namespace vessik::data {

struct item_t;

// Result codes of the item checks.
enum item_code : std::int32_t {
    kItemAllowed = 0,
    kItemInvalid = 1,
    kItemNotInList = 4,
    kItemListFull = 5,
    kItemSameList = 6,
    kItemWrongKind = 7,
    kItemNoOwner = 8,
    kItemLocked = 9,
};

// Item master record (btUnit) layout used by the item rules.
inline constexpr std::size_t kMasterStackWord = 24;             // stack maximum; kind 7: equip mask
inline constexpr std::uint8_t kMasterAlwaysIdentified = 0x01;   // byte 68
inline constexpr std::uint8_t kMasterSealsWhenEquipped = 0x04;  // byte 68
inline constexpr std::uint8_t kMasterTwoAppendSlots = 0x08;     // byte 68
inline constexpr std::uint8_t kMasterForcedAppend = 0x02;       // byte 69
inline constexpr std::uint8_t kMasterNeverIdentified = 0x80;    // byte 69
inline constexpr std::uint32_t kItemMark = 0x200;
// Flag bits a script's flag edit keeps of an item.
inline constexpr std::uint32_t kProtectedItemFlags = 0x0001FD5F;
inline constexpr std::int32_t kSealAppend = 0x29;
inline constexpr std::int32_t kMarkAppend = 0x13;
// "ivalue" entry that keeps the append engine's state.
inline constexpr std::uint32_t kAppendEngineVar = 23;

// What the dungeon knows about an item id: byte 1 the outcome plus 1 (0 none
// yet, 1 unknown, 2 known), byte 2 set when the player identified it.
struct identify_state_t {
    std::uint8_t outcome = 0;
    std::uint8_t identified = 0;
    bool operator==(const identify_state_t&) const = default;
};

// The identification map of the current dungeon, with the flag that tells
// its saved bytes (and the dungeon's) to be written anew.
class identify_map_t {
public:
    // {0, 0} for an id without entry or 0.
    identify_state_t state(std::int32_t id) const;
    // Records the id as known and identified; false for id 0 or an id that
    // already is (nothing then turns stale).
    bool identify(std::int32_t id);
    void record_outcome(std::int32_t id, std::uint8_t outcome_plus_one);
    // The entries of a loaded save: nothing stale.
    void load(std::map<std::int32_t, identify_state_t> entries) {
        entries_ = std::move(entries);
        stale_ = false;
    }
    bool stale() const { return stale_; }
    void clear_stale() { stale_ = false; }
    // Forgets every entry; the map turns stale.
    void clear() {
        entries_.clear();
        stale_ = true;
    }
    const std::map<std::int32_t, identify_state_t>& entries() const { return entries_; }

private:
    std::map<std::int32_t, identify_state_t> entries_;
    bool stale_ = false;
};

// The engines and state an item's identification draws from. A null map
// means the item is outside a dungeon.
struct identify_context_t {
    identify_map_t* map = nullptr;
    Xorshift::xorshift_t<64>* engine = nullptr;
    Xorshift::streak_state_t* streak = nullptr;
};

// The four engines of new equipment, in this order.
struct equipment_engines_t {
    Xorshift::xorshift_t<64> append;
    Xorshift::xorshift_t<64> mark;
    Xorshift::xorshift_t<64> seal;
    Xorshift::xorshift_t<64> identify;
    Xorshift::streak_state_t identify_streak;
};

// A 16-bit signed range of the extra value.
struct extra_range_t {
    std::int16_t lo = 0;
    std::int16_t hi = 0;
};
// Where a new item was found.
struct drop_context_t {
    std::int32_t floor_level = 0;
    std::uint32_t floor_serial = 0;
    extra_range_t range_kind7;
    extra_range_t range_kind8;
    std::int32_t difficulty = 0;
    // The dungeon's identification map; null outside a dungeon.
    identify_map_t* identify_map = nullptr;
};
// The floor whose drops never roll a seal.
inline constexpr std::uint32_t kNoSealFloorSerial = 0x25000001;

// The battle context's seal guard: asked whether an item sealed by being
// equipped may shed the seal at once.
class seal_guard_i {
public:
    virtual ~seal_guard_i() = default;
    virtual bool allows_unseal(const item_t& item) = 0;
};

// A uniform index below `count` (at least 1) from a 32-bit engine: the top
// part of the engine's range that would bias the result is drawn again.
std::uint32_t uniform_index(Xorshift::xorshift_t<32>& engine, std::uint32_t count);

}  // namespace vessik::data
