// The item record: every item the player owns, stores, receives or finds, a
// small value copied freely between the item lists, the menus, the battle
// and the scripts; and the operations on it that the whole program uses.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "data/records/held_record.h"

namespace vessik::data {

struct identify_context_t;
struct drop_context_t;
struct equipment_engines_t;

// Item flag bits.
inline constexpr std::uint32_t kItemEquipment = 0x01;  // owner and appends instead of a count
inline constexpr std::uint32_t kItemUnidentified = 0x08;
inline constexpr std::uint32_t kItemIdentified = 0x10;
inline constexpr std::uint32_t kItemSealed = 0x20;

// Byte of the master record whose bit 0 says the item is always identified.
inline constexpr std::size_t kMasterFlagByte = 68;

struct item_t {
    item_t() = default;
    // Copies id, master and flags, then owner, extra and both appends of an
    // equipment piece, or count and extra of another item (the appends of a
    // new copy stay 0).
    item_t(const item_t& other);
    // The same; the appends of the target stay as they were when the source
    // is no equipment piece. Assigning an item to itself does nothing.
    item_t& operator=(const item_t& other);

    bool is_equipment() const { return (flags & kItemEquipment) != 0; }
    // True for the empty id; otherwise, with an identification flag, true
    // exactly when 0x10 is absent; with neither flag, false only when the
    // master record says the item is always identified.
    bool is_unidentified() const;
    // 1 for an equipment piece, else the stack count.
    std::int32_t count() const { return is_equipment() ? 1 : count_or_owner; }
    // The key under which an item stands in the shortcut table: the id and,
    // for an equipment piece, its modifier (else 0).
    std::pair<std::int32_t, std::int32_t> shortcut_key() const {
        return {id, is_equipment() ? modifier() : 0};
    }

    // The extra word: the modifier of an equipment piece, a real of another
    // item.
    std::int32_t modifier() const { return static_cast<std::int32_t>(extra); }
    float extra_real() const { return std::bit_cast<float>(extra); }

    // The rules of stacking, equipping, appends and identification
    // (item_rules.cpp).
    static item_t make(const std::uint8_t* master, std::int32_t mode);
    bool is_stackable() const { return id != 0 && !is_unidentified(); }
    static bool same_kind(const item_t& a, const item_t& b);
    static bool less(const item_t& a, const item_t& b);
    std::int32_t equip_error(std::int32_t owner) const;
    bool add_append(std::int32_t code);
    bool try_append(std::int32_t code);
    bool decide_identified(std::int32_t seal, std::int32_t mode, const identify_context_t& context);
    void roll_equipment(const drop_context_t& drop, equipment_engines_t& engines, std::int32_t seal,
                        std::int32_t mode);
    void finish_new(const drop_context_t* drop, equipment_engines_t& engines);

    std::int32_t id = 0;  // 0x21xxxxxx; 0 = empty
    // The item's 76-byte master record of the unit table, in place (the item
    // keeps the loaded table); null when it has none.
    held_unit_bytes_t master;
    std::uint32_t flags = 0;
    std::int32_t count_or_owner = 0;  // stack count, or the owner unit id (0: not equipped)
    std::uint32_t extra = 0;
    std::array<std::int32_t, 2> append = {0, 0};  // equipment only; 0 or below = free
};

}  // namespace vessik::data
