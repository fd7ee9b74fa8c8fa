// The turn logic's test kit: floors drawn as ASCII art with units marked
// by letters, the tagged-document bytes of saved records written by hand,
// seeded engines, readers of a recorded act list, the one reset of the
// logic's process-wide state, and the fixture of the DP, level and defeat
// logic tests (a floor with the player, computer units that keep their own
// HP, level and conditions, the deviltry bands 0, 5 and 10 over three
// skills, and the texts the lines are made from).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_random.h"
#include "battle/logic/logic_config.h"
#include "battle/system/log_sequence.h"
#include "battle/tests/act_test_support.h"
#include "battle/tests/floor_contents_support.h"
#include "core/random_engine.h"
#include "data/records/difficulty_record.h"
#include "dungeon/grid.h"

namespace battle_test {

// A floor drawn for dungeon_test::DrawMap ('#' wall, '1'..'9' room cells,
// '+' corridor) in which letters mark where units stand: a lowercase letter
// stands on a cell of the room whose digit is nearest on its row (left
// first), an uppercase letter on a corridor cell.
struct ascii_floor_t {
    std::vector<std::string> rows;  // the letters replaced by their cells
    std::map<char, vessik::stratum::point_t> marks;
};
inline ascii_floor_t ParseFloor(const std::vector<std::string>& drawn) {
    const auto is_digit = [](char c) { return c >= '1' && c <= '9'; };
    ascii_floor_t floor{drawn, {}};
    for (std::size_t y = 0; y < drawn.size(); ++y) {
        const std::string& row = drawn[y];
        for (std::size_t x = 0; x < row.size(); ++x) {
            const char c = row[x];
            char cell = c;
            if (c >= 'A' && c <= 'Z') {
                cell = '+';
            } else if (c >= 'a' && c <= 'z') {
                cell = '1';
                for (std::size_t d = 1; d <= row.size(); ++d) {
                    if (d <= x && is_digit(row[x - d])) {
                        cell = row[x - d];
                        break;
                    }
                    if (x + d < row.size() && is_digit(row[x + d])) {
                        cell = row[x + d];
                        break;
                    }
                }
            } else {
                continue;
            }
            floor.rows[y][x] = cell;
            floor.marks[c] = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        }
    }
    return floor;
}

// The bytes of a tagged document built value by value, each integer in the
// smallest size class its writer picks (size classes 0, 1, 2, 3, 4 hold 0,
// 1, 2, 4, 8 value bytes); the end of an array is held back and merged into
// the next tag (bit 7), or written as a lone 0x80 by Bytes().
class doc_bytes_t {
public:
    doc_bytes_t& Nil() { return Tag(1, 0); }
    doc_bytes_t& Bool(bool value) { return Tag(value ? 3 : 2, 0); }
    doc_bytes_t& Int(std::int32_t value) {
        const int bytes = value == 0                          ? 0
                          : value >= -128 && value <= 127     ? 1
                          : value >= -32768 && value <= 32767 ? 2
                                                              : 4;
        return Value(4, bytes, static_cast<std::uint32_t>(value));
    }
    doc_bytes_t& Uint(std::uint32_t value) {
        const int bytes = value == 0 ? 0 : value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4;
        return Value(5, bytes, value);
    }
    doc_bytes_t& Uint64(std::uint64_t value) {
        if ((value >> 32) == 0) return Uint(static_cast<std::uint32_t>(value));
        return Value(5, 8, value);
    }
    // An integer with its width chosen by the test: `bytes` 0, 1, 2, 4 or 8.
    doc_bytes_t& Raw(bool is_signed, int bytes, std::uint64_t value) {
        return Value(is_signed ? 4 : 5, bytes, value);
    }
    doc_bytes_t& Begin() { return Tag(8, 0); }
    doc_bytes_t& End() {
        if (pending_end_) bytes_.push_back(0x80);
        pending_end_ = true;
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out = bytes_;
        if (pending_end_) out.push_back(0x80);
        return out;
    }

private:
    static int SizeClass(int bytes) { return bytes == 8 ? 4 : bytes == 4 ? 3 : bytes; }
    doc_bytes_t& Tag(int type, int bytes) {
        std::uint8_t tag = static_cast<std::uint8_t>(type | SizeClass(bytes) << 4);
        if (pending_end_) tag |= 0x80;
        pending_end_ = false;
        bytes_.push_back(tag);
        return *this;
    }
    doc_bytes_t& Value(int type, int bytes, std::uint64_t value) {
        Tag(type, bytes);
        for (int k = 0; k < bytes; ++k)
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
    bool pending_end_ = false;
};

// Engines in a chosen state.
inline vessik::Xorshift::xorshift_t<32> Engine32(std::uint32_t state) {
    return vessik::Xorshift::xorshift_t<32>{state};
}
inline vessik::Xorshift::xorshift_t<64> Engine64(std::uint64_t state) {
    return {static_cast<std::uint32_t>(state), static_cast<std::uint32_t>(state >> 32)};
}

// Readers of a recorded act list: the orders of one type in list order,
// and the texts of its log lines.
template <typename Order>
std::vector<const Order*> OrdersOf(const vessik::battle::act::act_list_t& list) {
    std::vector<const Order*> found;
    for (const auto& order : list)
        if (const auto* typed = dynamic_cast<const Order*>(order.get())) found.push_back(typed);
    return found;
}
inline std::vector<std::string> LogTexts(const vessik::battle::act::act_list_t& list) {
    std::vector<std::string> texts;
    for (const auto* line : OrdersOf<vessik::battle::act::log_t>(list))
        texts.emplace_back(line->text.empty() ? "" : line->text.c_str());
    return texts;
}

// Puts the turn logic's process-wide state back as a fresh process has it:
// the show-log counter, the logic's configuration values, the shared
// appended conditions, the unit reseed count, the act serials and the
// uniform engine.
inline void ResetLogicState() {
    vessik::battle::set_log_sequence_for_testing(1);
    vessik::battle::logic::release_logic_config();
    vessik::battle::unit::append_conditions_reset();
    vessik::battle::unit::set_reseed_counter_for_testing(0);
    vessik::battle::act::g_warp_serial = 0;
    vessik::battle::act::g_motion_serial = 0;
    vessik::battle::act::reset_uniform_engine_for_testing();
}

class LogicTest : public FloorContentsTest {
protected:
    static constexpr std::int32_t kPlayerKind = 10;
    static constexpr std::int32_t kEnemyKind = 300;
    // Skills of DP cost 0, 5 and 10, each with a deviltry record.
    static constexpr std::int32_t kSkill0 = 0x10000100;
    static constexpr std::int32_t kSkill5 = 0x10000105;
    static constexpr std::int32_t kSkill10 = 0x1000010A;
    // A condition whose passive makes a unit live on DP.
    static constexpr std::int32_t kDpBound = 0x24000100;
    // The offset of the difficulty record's flag word.
    static constexpr std::uint32_t kDifficultyFlags = 192;
    std::map<std::uint32_t, std::array<std::uint8_t, info::difficultyinf_t::kRecordSize>>
        difficulty_records_;

    // Gives `system` a difficulty record whose flag word, the floor's
    // attributes, is `attributes`; the record's bytes live in the fixture.
    void SetFloorAttributes(vessik::battle::system_t& system, std::uint32_t attributes) {
        auto& bytes = difficulty_records_[attributes];
        for (std::uint32_t k = 0; k < 4; ++k)
            bytes[kDifficultyFlags + k] = static_cast<std::uint8_t>(attributes >> (8 * k));
        system.difficulty = info::difficultyinf_t(bytes.data());
    }

    void SetUp() override {
        FloorContentsTest::SetUp();
        ResetLogicState();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n");
        // Counts 1, 2 and 4 give the bands of ranks 0, 5 and 10 the rates
        // (almost) 0, 5 and 2.5.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000100\nrank 0\n"
            "record\nid 0x10000105\nrank 5\n"
            "record\nid 0x1000010A\nrank 10\n");
        WriteRecords(
            "table btDeviltry\n"
            "record\nid 0x10000100\nneed 1\ncount 1\n"
            "record\nid 0x10000105\nneed 1\ncount 2\n"
            "record\nid 0x1000010A\nneed 1\ncount 4\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000100\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000100\nkind 134\n");
        Texts(R"({"2": {"140": "<skill> awakens"},
                  "1": {"268435712": "Null", "268435717": "Five", "268435722": "Ten"}})");
    }
    void TearDown() override {
        ResetLogicState();
        FloorContentsTest::TearDown();
    }

    // A computer unit of `kind` on (x, y) entered into the unit map.
    static std::shared_ptr<act_unit_double_t> Npc(vessik::battle::system_t& system,
                                                  std::int32_t kind, std::uint32_t flags, int x,
                                                  int y, double hp = 20.0) {
        vessik::battle::unit::unit_args_t args = Args(system, kind, x, y, flags);
        args.controllers.ai = std::make_shared<vessik::battle::logic::ai_t>();
        auto made = std::make_shared<act_unit_double_t>(args);
        made->raw_hp = hp;
        system.units[made->id()] = made;
        return made;
    }

    template <typename Order>
    static const Order* As(const vessik::battle::act::act_list_t& list, std::size_t index) {
        return index < list.size() ? dynamic_cast<const Order*>(list[index].get()) : nullptr;
    }
    static std::string TextOf(const vessik::battle::act::act_list_t& list, std::size_t index) {
        const auto* line = As<vessik::battle::act::log_t>(list, index);
        return line != nullptr ? std::string(line->text.c_str()) : std::string("<no line>");
    }
};

}  // namespace battle_test
