// Fixtures of the item and passive tests: unit, passive and drop records
// written as tables, and a store emptied before and after each test.
#pragma once

#include <cstdint>
#include <string>

#include "core/random_engine.h"
#include "data/items/item.h"
#include "data/save/data_store.h"
#include "data/tests/data_test_support.h"

namespace item_test {

using data_test::Record;

// A 76-byte unit or item master record.
inline Record Unit(std::int32_t id, std::int32_t kind, std::int32_t stack_or_mask = 0,
                   std::uint8_t flags68 = 0, std::uint8_t flags69 = 0) {
    Record record(76);
    record.I32(0, id).I32(12, kind).I32(24, stack_or_mask).U8(68, flags68).U8(69, flags69);
    return record;
}

// A 48-byte btPassive record.
// A 48-byte btPassive record with its level and condition.
inline std::string PassiveOf(std::int32_t id, std::int32_t level, std::int32_t condition,
                             std::int32_t kind, std::uint8_t flags = 0, std::int32_t target = 0,
                             float additive = 0.0f, float multiplier = 0.0f) {
    return Record(48)
        .I32(0, id)
        .I32(4, level)
        .I32(8, condition)
        .I32(12, kind)
        .I32(16, target)
        .F32(32, additive)
        .F32(36, multiplier)
        .U8(44, flags)
        .bytes();
}

// A 48-byte btPassive record of level and condition 0.
inline std::string Passive(std::int32_t id, std::int32_t kind, std::int32_t target = 0,
                           std::uint8_t flags = 0, float additive = 0.0f, float multiplier = 0.0f) {
    return PassiveOf(id, 0, 0, kind, flags, target, additive, multiplier);
}

// A 36-byte drop record whose weight is `percent` / 100 on every level
// from 0 to 999.
inline std::string Drop(std::uint32_t id, std::int16_t percent) {
    return Record(36)
        .I32(0, static_cast<std::int32_t>(id))
        .Put(16, 0, 2)
        .Put(18, 999, 2)
        .Put(20, static_cast<std::uint16_t>(percent), 2)
        .Put(22, static_cast<std::uint16_t>(percent), 2)
        .bytes();
}

// A level table whose levels 1 to 5 start at 0, 100, 300, 600 and 1000
// experience (record 0 stands for level 0).
inline std::string Levels() {
    std::string levels;
    for (std::int32_t exp : {0, 0, 100, 300, 600, 1000}) levels += Record(12).I32(8, exp).bytes();
    return levels;
}

class ItemTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_global_random_state_for_testing();
    }
    void TearDown() override {
        vessik::data::clear_data_store_for_testing();
        vessik::core::reset_global_random_state_for_testing();
        DataTest::TearDown();
    }

    // A new item of the master `id` (identified by default).
    static vessik::data::item_t Make(std::int32_t id, std::int32_t mode = 2) {
        return vessik::data::item_t::make(info::find_unitinf(id).bytes(), mode);
    }
};

}  // namespace item_test

namespace item_test {

// Masters of the item tests.
inline constexpr std::int32_t kPotion = 0x21000010;  // kind 6, stacks of 9
inline constexpr std::int32_t kSword = 0x21000001;   // kind 7, mask 3, two slots
inline constexpr std::int32_t kAxe = 0x21000002;     // kind 7, mask 4, one slot
inline constexpr std::int32_t kShield = 0x21000003;  // kind 8, one slot
inline constexpr std::int32_t kRing = 0x21000004;    // kind 9
inline constexpr std::int32_t kCursed = 0x21000005;  // kind 8, seals when equipped
inline constexpr std::int32_t kHero = 5;             // a unit of mask 1
inline constexpr std::int32_t kOther = 6;            // a unit of mask 1

inline std::string ItemMasters() {
    return Unit(kHero, 1, 1).bytes() + Unit(kOther, 1, 1).bytes() +
           Unit(kSword, 7, 3, 0x08).bytes() + Unit(kAxe, 7, 4).bytes() + Unit(kShield, 8).bytes() +
           Unit(kRing, 9).bytes() + Unit(kCursed, 8, 0, 0x04).bytes() + Unit(kPotion, 6, 9).bytes();
}

}  // namespace item_test
