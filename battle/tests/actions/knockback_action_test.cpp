// The knock-back: how far a throw goes, chains of pushed units and what
// stops them, units that never move, defeated targets thrown with their
// HP kept, the turn about, and the collision damage.
#include "battle/actions/knockback_action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "battle/actions/push_units.h"
#include "battle/acts/act_action.h"
#include "battle/tests/attack_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using vessik::stratum::point_t;

class KnockbackTest : public battle_test::AttackTest {
protected:
    static constexpr std::int32_t kHp250 = 320;
    static constexpr std::int32_t kHp350 = 321;
    static constexpr std::int32_t kHp50 = 322;
    static constexpr std::int32_t kDarkness = 0x24000131;

    void SetUp() override {
        AttackTest::SetUp();
        // The attack tests' records with three of other maximum HP.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 310\nkind 1\nsize 1\nbase_stat[0] 100\nflags70 32\n"
            "record\nid 320\nkind 1\nsize 1\nbase_stat[0] 250\n"
            "record\nid 321\nkind 1\nsize 1\nbase_stat[0] 350\n"
            "record\nid 322\nkind 1\nsize 1\nbase_stat[0] 50\n");
        // The player strikes with the basic attack; a unit keeping darkness
        // up puts the player on guard.
        Learn(kPlayerKind, {{kBasic, 1.0f}});
        Passives({{kDarkness, 131}});  // reloads the tables
        system_ = &Room();
        user_ = &Enemy(*system_, 1, 2, 100.0);
        user_->unit->place(user_->unit->area(), 2);  // facing east
        Act(*user_);
    }

    // A knock-back row: facing mode, distance, turn about.
    info::skillinf_t Knock(std::int32_t facing, std::int32_t distance, std::int32_t turn = 0) {
        return IntParamsRow({facing, distance, turn});
    }
    logic::knockback_t& Action(const info::skillinf_t& row) {
        action_ = std::make_unique<logic::knockback_t>(act_.get(), user_, &identified_, use_.get(),
                                                       row, info::skillinf_t{});
        return *action_;
    }
    // The act record of a hit on `target`.
    battle::act::subject_t& Hit(const logic::participant_t& target) {
        battle::act::subject_t& subject = act_->subjects.emplace_back(*target.unit);
        subject.hit_result = 2;
        return subject;
    }
    static point_t Cell(const logic::participant_t& p) {
        return {p.unit->area().x0, p.unit->area().y0};
    }
    // A throw of `thrown` by the push engine alone.
    logic::push_book_t Push(logic::participant_t& thrown, const info::skillinf_t& row,
                            const logic::defeated_set_t& defeated = {}) {
        logic::push_book_t book;
        logic::push_units(*thrown.unit, row, *user_->unit, book, defeated, nullptr);
        return book;
    }

    battle::system_t* system_ = nullptr;
    logic::participant_t* user_ = nullptr;
    std::unique_ptr<logic::knockback_t> action_;
};

TEST_F(KnockbackTest, DistanceBelowOneThrowsOneCell) {
    const struct {
        std::int32_t distance;
        std::int32_t x;
    } cases[] = {{0, 3}, {-2, 3}, {1, 3}, {3, 5}};
    for (const auto& c : cases) {
        auto& target = Enemy(*system_, 2, 2, 100.0);
        Push(target, Knock(0, c.distance));
        EXPECT_EQ(Cell(target), (point_t{c.x, 2})) << c.distance;
        system_->units.erase(target.unit->id());
    }
}

TEST_F(KnockbackTest, ThrownIntoAdjacentUnitStaysAndPassesItsWayOn) {
    auto& thrown = Enemy(*system_, 2, 2, 100.0);
    auto& next = Enemy(*system_, 3, 2, 100.0);
    const logic::push_book_t book = Push(thrown, Knock(0, 3));
    EXPECT_EQ(Cell(thrown), (point_t{2, 2}));
    EXPECT_EQ(Cell(next), (point_t{6, 2}));
    EXPECT_TRUE(book.origins.count(thrown.unit));
    EXPECT_TRUE(book.involved.count(thrown.unit));
    EXPECT_EQ(book.origins.at(next.unit).x0, 3);
}

TEST_F(KnockbackTest, RowAgainstWallStopsWithLastBlockedByWall) {
    // The room's last column is 8: the row ends at the wall.
    auto& first = Enemy(*system_, 6, 2, 100.0);
    auto& second = Enemy(*system_, 7, 2, 100.0);
    auto& third = Enemy(*system_, 8, 2, 100.0);
    const logic::push_book_t book = Push(first, Knock(0, 3));
    EXPECT_EQ(Cell(first), (point_t{6, 2}));
    EXPECT_EQ(Cell(second), (point_t{7, 2}));
    EXPECT_EQ(Cell(third), (point_t{8, 2}));
    ASSERT_TRUE(book.blocked.count(third.unit));
    EXPECT_EQ(book.blocked.at(third.unit), nullptr);
    EXPECT_EQ(book.involved.size(), 3u);

    // A throw into a unit ahead hands the rest of its way on.
    auto& lead = Enemy(*system_, 3, 1, 100.0);
    auto& middle = Enemy(*system_, 6, 1, 100.0);
    Push(lead, Knock(1, 5));
    EXPECT_EQ(Cell(lead), (point_t{5, 1}));
    EXPECT_EQ(Cell(middle), (point_t{8, 1}));
}

TEST_F(KnockbackTest, FreeHolderIsNeverThrownOrPushed) {
    auto& holder = Enemy(*system_, 3, 2, 100.0);
    auto& held = Enemy(*system_, 3, 3, 100.0);
    battle::unit::unit_t::hold(*holder.unit, *held.unit);
    // Thrown: refused.
    EXPECT_FALSE(Action(Knock(0, 2)).knock_back(Hit(holder), holder, {}));
    EXPECT_EQ(Cell(holder), (point_t{3, 2}));
    // Pushed: the thrown unit stops against it.
    auto& thrown = Enemy(*system_, 2, 2, 100.0);
    const logic::push_book_t book = Push(thrown, Knock(0, 2));
    EXPECT_EQ(Cell(thrown), (point_t{2, 2}));
    EXPECT_EQ(Cell(holder), (point_t{3, 2}));
    ASSERT_TRUE(book.blocked.count(thrown.unit));
    EXPECT_EQ(book.blocked.at(thrown.unit), holder.unit);
}

TEST_F(KnockbackTest, DefeatedTargetIsThrownAndKeepsItsHp) {
    auto& fallen = Enemy(*system_, 2, 2, 0.0);
    system_->units.erase(fallen.unit->id());
    auto& behind = Enemy(*system_, 4, 2, 100.0);
    const logic::defeated_set_t defeated = {fallen.unit_ref};
    Push(fallen, Knock(0, 3), defeated);
    // It goes as far as a living unit would, pushing the one behind.
    EXPECT_EQ(Cell(fallen), (point_t{3, 2}));
    EXPECT_EQ(Cell(behind), (point_t{6, 2}));
    EXPECT_EQ(fallen.unit->hp(), 0.0);
    EXPECT_FALSE(system_->units.count(fallen.unit->id()));
}

TEST_F(KnockbackTest, TurnAboutFacesAwayAfterTheThrow) {
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(Foe(*system_, 2, 2)));
    battle::unit::unit_t& unit = *targets[0]->unit;
    unit.place(unit.area(), 0);
    battle::act::subject_t& subject = Hit(*targets[0]);
    Action(Knock(0, 1, 1)).global_after_compute(targets, 2);
    EXPECT_EQ(Cell(*targets[0]), (point_t{3, 2}));
    EXPECT_EQ(unit.direction(), 4);
    EXPECT_EQ(subject.result, 4);
}

TEST_F(KnockbackTest, UnhitTargetIsNotThrown) {
    auto& target = Enemy(*system_, 2, 2, 100.0);
    battle::act::subject_t& subject = Hit(target);
    subject.hit_result = 1;
    EXPECT_FALSE(Action(Knock(0, 2)).knock_back(subject, target, {}));
    EXPECT_EQ(Cell(target), (point_t{2, 2}));
}

TEST_F(KnockbackTest, CollisionDamageIsOnePercentRoundedHalfToEven) {
    const struct {
        std::int32_t record;
        double damage;
    } cases[] = {{kTough, 1.0}, {kHp250, 2.0}, {kHp350, 4.0}, {kHp50, 1.0}};
    for (const auto& c : cases) {
        auto& target = Enemy(*system_, 8, 3, 0.0, c.record);
        target.unit->set_hp_direct(target.unit->max_hp(), false);
        const double before = target.unit->hp();
        const auto record = logic::collision_damage(*act_, *user_->unit, *target.unit, {});
        EXPECT_EQ(before - target.unit->hp(), c.damage) << c.record;
        EXPECT_EQ(record->total, -c.damage);
        system_->units.erase(target.unit->id());
    }
}

TEST_F(KnockbackTest, ThrowIntoWallHurtsAndChainHurtsBoth) {
    auto& walled = Enemy(*system_, 7, 3, 100.0);
    battle::act::subject_t& subject = Hit(walled);
    EXPECT_TRUE(Action(Knock(1, 3)).knock_back(subject, walled, {}));
    // Thrown in the user's facing (east, 2) to the last column.
    EXPECT_EQ(Cell(walled), (point_t{8, 3}));
    ASSERT_TRUE(subject.crash_record);
    EXPECT_TRUE(subject.crash_record->pinned);
    EXPECT_EQ(walled.unit->hp(), 99.0);
    EXPECT_EQ(subject.home.x0, 8);
    EXPECT_EQ(subject.result, 6);  // toward the user

    auto& thrown = Enemy(*system_, 2, 2, 100.0);
    auto& pushed = Enemy(*system_, 3, 2, 100.0);
    battle::act::subject_t& chained = Hit(thrown);
    EXPECT_TRUE(Action(Knock(0, 2)).knock_back(chained, thrown, {}));
    ASSERT_TRUE(chained.next_pileup);
    ASSERT_TRUE(chained.next_pileup->crash_record);
    EXPECT_EQ(chained.next_pileup->crash_record->id, pushed.unit->id());
    EXPECT_EQ(thrown.unit->hp(), 99.0);
    EXPECT_EQ(pushed.unit->hp(), 99.0);
    // Once hurt in this act, a unit is not thrown again.
    EXPECT_FALSE(Action(Knock(0, 2)).knock_back(Hit(pushed), pushed, {}));
}

TEST_F(KnockbackTest, OnlyACompanionWeighsAThrowAndTheTrialLeavesNoTrace) {
    const auto companion = Foe(*system_, 3, 2, kCompanionSide, kTough);
    companion->place(companion->area(), 2);  // facing east
    auto& target = Enemy(*system_, 4, 2, 100.0);
    auto& behind = Enemy(*system_, 5, 2, 100.0);
    Player(*system_, 1, 1);  // far from where the throw ends
    // An enemy user never weighs it; a companion with the player off guard
    // finds nothing to gain.
    EXPECT_EQ(logic::knockback_evaluate(*user_->unit, *target.unit, Knock(1, 2), 0), 0);
    EXPECT_EQ(logic::knockback_evaluate(*companion, *target.unit, Knock(1, 2), 0), 0);
    EXPECT_EQ(Cell(target), (point_t{4, 2}));
    EXPECT_EQ(Cell(behind), (point_t{5, 2}));
    // On guard, a throw that takes a unit out of the player's reach is
    // worth it; the trial still leaves every unit where it stood.
    Give(*companion, kDarkness);
    EXPECT_EQ(logic::knockback_evaluate(*companion, *target.unit, Knock(1, 2), 0), 1);
    EXPECT_EQ(Cell(target), (point_t{4, 2}));
    EXPECT_EQ(Cell(behind), (point_t{5, 2}));
}

}  // namespace
