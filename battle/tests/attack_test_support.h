// Fixture of the attack tests: a room with unit records of 100 HP (one
// whose hits give reaction codes, one that is downable as well), an act
// order of a use by a chosen user, attack rows written byte by byte, and
// the dungeon's streams set and read.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/act_unit.h"
#include "battle/damage/attack_action.h"
#include "battle/resolver/use_context.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/hit_test_support.h"

namespace battle_test {

class AttackTest : public HitTest {
protected:
    static constexpr std::int32_t kTough = 310;     // 100 HP, hits give reaction codes
    static constexpr std::int32_t kDownable = 311;  // the same, kept at 1 HP by lethal hits
    static constexpr std::int32_t kSpawn = 312;     // what splits, calls and turns into
    static constexpr std::int32_t kSpawnB = 313;
    static constexpr std::int32_t kReactingHero = 314;  // a player's kind, hits give codes

    void SetUp() override {
        HitTest::SetUp();
        // The table is written whole, in id order: the records of the hit
        // tests with those of the attack tests.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 303\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 310\nkind 1\nsize 1\nbase_stat[0] 100\nflags70 32\n"
            "record\nid 311\nkind 1\nsize 1\nbase_stat[0] 100\nflags69 64\nflags70 32\n"
            "record\nid 312\nkind 1\nsize 1\nbase_stat[0] 10\n"
            "record\nid 313\nkind 1\nsize 1\nbase_stat[0] 10\n"
            "record\nid 314\nkind 1\nsize 1\nbase_stat[0] 50\nflags70 32\n"
            "record\nid 400\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000007\nkind 7\n"
            "record\nid 0x21000008\nkind 8\n"
            "record\nid 0x21000009\nkind 9\n"
            "record\nid 0x21000010\nkind 6\nflags68 1\n");
        Passives({});
    }
    void TearDown() override {
        actions_.clear();
        act_.reset();
        use_.reset();
        HitTest::TearDown();
    }

    // A battle on a plain room.
    vessik::battle::system_t& Room() {
        return Floor({"##########", "#11111111#", "#11111111#", "#11111111#", "##########"});
    }
    // An enemy of `record` at (x, y) with `hp` HP and the conditions given.
    vessik::battle::logic::participant_t& Enemy(vessik::battle::system_t& system, int x, int y,
                                                double hp, std::int32_t record = kTough,
                                                const std::vector<std::int32_t>& given = {},
                                                std::uint32_t flags = kEnemySide) {
        const auto made = Foe(system, x, y, flags, record);
        made->raw_hp = hp;
        for (const std::int32_t id : given) Give(*made, id);
        return Target(made);
    }
    // The act order of a use by `user`, its option byte `options`, and the
    // use itself (of a skill record of zeros).
    vessik::battle::act::action_t& Act(const vessik::battle::logic::participant_t& user,
                                       std::uint8_t options = 0) {
        use_ = std::make_unique<vessik::battle::use_context_t>(Row({}), 0, 0, std::weak_ptr<void>(),
                                                               false);
        act_ = std::make_unique<vessik::battle::act::action_t>(
            user.unit->system(), info::skillinf_t{}, 0, options,
            vessik::battle::act::user_t(*user.unit, false, false), false);
        return *act_;
    }
    // An attack by `user` with `row` in the act order (made by Act first).
    vessik::battle::logic::attack_t& Attack(vessik::battle::logic::participant_t& user,
                                            const info::skillinf_t& row) {
        actions_.push_back(std::make_unique<vessik::battle::logic::attack_t>(
            act_.get(), &user, &identified_, use_.get(), row, info::skillinf_t{}));
        return *actions_.back();
    }
    // An attack row: the given bytes, and the fixed amount `add` (offset 56).
    info::skillinf_t AttackRow(const std::vector<std::pair<std::size_t, std::uint8_t>>& bytes,
                               float add = 0.0f) {
        // The multiplier and the scale are 1.0, so the damage is what the
        // row's base gives; the bytes given override them.
        std::vector<std::pair<std::size_t, std::uint8_t>> all;
        const std::pair<std::size_t, float> floats[] = {{52, 1.0f}, {56, add}, {60, 1.0f}};
        for (const auto& [offset, value] : floats) {
            std::uint8_t word[4];
            std::memcpy(word, &value, 4);
            for (std::size_t k = 0; k < 4; ++k) all.emplace_back(offset + k, word[k]);
        }
        all.insert(all.end(), bytes.begin(), bytes.end());
        return Row(all);
    }

    // Deals `damage` from `attacker` to `victim`, recorded on `subject`.
    void Deal(vessik::battle::logic::attack_t& attack, vessik::battle::act::unit_t& subject,
              vessik::battle::logic::participant_t& victim,
              vessik::battle::logic::participant_t& attacker, double damage, bool tag = false) {
        const vessik::battle::logic::passive_source_t source(attacker.unit);
        attack.deal_damage(subject, victim, attacker, source, victim.current_hp(), damage, tag,
                           false, false, false, false);
    }

    // The texts of the act order's log lines, in order.
    std::vector<std::string> Lines() const { return battle_test::SubOrderLines<0>(*act_); }

    std::unique_ptr<vessik::battle::act::action_t> act_;
    std::unique_ptr<vessik::battle::use_context_t> use_;

private:
    std::vector<std::unique_ptr<vessik::battle::logic::attack_t>> actions_;
};

}  // namespace battle_test
