// Fixture of the hit and avoidance tests: a small room, unit records for
// the player, enemies, an object, a capturable enemy with its capture
// record, and pieces of equipment of the three slot kinds; effect rows
// written byte by byte; target records kept for the test; and the
// dungeon's streams set and read.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/resolver/logic_action.h"
#include "battle/tests/ai_choice_test_support.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace battle_test {

class HitTest : public AiChoiceTest {
protected:
    static constexpr std::int32_t kObject = 302;         // byte 70 bit 1
    static constexpr std::int32_t kUncaught = 303;       // no capture record
    static constexpr std::int32_t kValet = 400;          // what capturing kFoe gains
    static constexpr std::int32_t kWeapon = 0x21000007;  // slot kind 0
    static constexpr std::int32_t kArmour = 0x21000008;  // slot kind 1
    static constexpr std::int32_t kCharm = 0x21000009;   // slot kind 2
    static constexpr std::int32_t kKnown = 0x21000010;   // needs no identifying

    void SetUp() override {
        AiChoiceTest::SetUp();
        saved_serial_ = vessik::battle::logic::action_serial_counter();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 303\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 400\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000007\nkind 7\n"
            "record\nid 0x21000008\nkind 8\n"
            "record\nid 0x21000009\nkind 9\n"
            "record\nid 0x21000010\nkind 6\nflags68 1\n");
        WriteRecords(
            "table btCapture\nrecord\nid 300\nvalet_id 400\nattempt_limit 3\nauto_chance 0.5\n");
        Passives({});
    }
    void TearDown() override {
        targets_.clear();
        vessik::battle::logic::set_action_serial_counter_for_testing(saved_serial_);
        AiChoiceTest::TearDown();
    }

    // An effect row: its bytes at the given offsets, the rest 0.
    info::skillinf_t Row(const std::vector<std::pair<std::size_t, std::uint8_t>>& bytes) {
        auto& row = rows_.emplace_back();
        for (const auto& [offset, value] : bytes) row[offset] = value;
        return info::skillinf_t(row.data());
    }
    // A row whose integer parameters 1, 2, ... (offsets 32, 36, ...) are
    // `params`, every other byte 0.
    info::skillinf_t IntParamsRow(std::initializer_list<std::int32_t> params) {
        auto& row = rows_.emplace_back();
        std::size_t offset = 32;
        for (const std::int32_t value : params) {
            std::memcpy(&row[offset], &value, 4);
            offset += 4;
        }
        return info::skillinf_t(row.data());
    }
    // An effect row with a parameter word (offset 32) and a chance (52).
    info::skillinf_t Effect(std::int32_t parameter, float chance) {
        auto& row = rows_.emplace_back();
        std::memcpy(&row[32], &parameter, 4);
        std::memcpy(&row[52], &chance, 4);
        return info::skillinf_t(row.data());
    }

    // The target record of `unit`, kept for the test.
    vessik::battle::logic::participant_t& Target(
        const std::shared_ptr<vessik::battle::unit::unit_t>& unit) {
        return *targets_.emplace_back(std::make_unique<vessik::battle::logic::participant_t>(unit));
    }
    // An action of `Action` by `user` applying `effect`.
    template <typename Action>
    std::unique_ptr<Action> Make(vessik::battle::logic::participant_t& user,
                                 const info::skillinf_t& effect) {
        return std::make_unique<Action>(nullptr, &user, &identified_, nullptr, effect,
                                        info::skillinf_t{});
    }

    // The party's item list.
    static std::vector<vessik::data::item_t>& Items() {
        return vessik::data::sections().items.change().items;
    }
    // A piece of `id` worn by `owner` (0: carried), sealed or not.
    static void Wear(std::int32_t id, std::int32_t owner, bool sealed = false) {
        vessik::data::item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags = vessik::data::kItemEquipment | vessik::data::kItemIdentified |
                     (sealed ? vessik::data::kItemSealed : 0u);
        item.count_or_owner = owner;
        Items().push_back(item);
    }

    static vessik::Xorshift::xorshift_t<32>& Stream(std::size_t n) {
        return vessik::data::dungeon_instance().change().stream(n);
    }
    // Encodes the dungeon record, so that its bytes count as current.
    static void SaveDungeon() { vessik::data::dungeon_instance().bytes(); }
    static bool DungeonChanged() { return !vessik::data::dungeon_instance().bytes_valid(); }

    vessik::battle::logic::identified_items_t identified_;

private:
    std::deque<std::array<std::uint8_t, 88>> rows_;
    std::deque<std::unique_ptr<vessik::battle::logic::participant_t>> targets_;
    std::int32_t saved_serial_ = 0;
};

}  // namespace battle_test
