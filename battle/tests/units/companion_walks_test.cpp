// The battle's walks over its companions: collecting, the presence and
// living tests, and the active valets recorded when the battle ends.
#include "battle/units/companion_walks.h"

#include <gtest/gtest.h>

#include <array>

#include "battle/system/lifecycle.h"
#include "battle/tests/battle_test_support.h"
#include "battle/tests/unit_double.h"
#include "battle/units/unit_chain.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;

// Record bytes of a companion (btUnit id at offset 0) and of its one
// static passive (kind at offset 12); a base so they exist before the unit.
struct companion_bytes_t {
    // Copying by memcpy writes the numbers at their byte offsets without needing the arrays to be
    // aligned for an int32.
    companion_bytes_t(std::int32_t unit_id, std::int32_t passive_kind) {
        std::memcpy(unit_bytes.data(), &unit_id, sizeof unit_id);
        std::memcpy(passive_bytes.data() + 12, &passive_kind, sizeof passive_kind);
    }
    // Zeroed, so every field other than the id and the passive kind reads as 0.
    std::array<std::uint8_t, 128> unit_bytes{};
    std::array<std::uint8_t, 48> passive_bytes{};
};

// The order of the bases matters: bases are built in the order listed, and args_for reads
// unit_bytes while the unit base is being built. The bytes also outlive the unit base, since
// destruction runs in reverse.
class companion_t final : private companion_bytes_t,
                          public battle_test::unit_double_t<unit::unit_t> {
public:
    companion_t(std::uint32_t id, std::int32_t unit_id, double hp, std::int32_t passive_kind,
                unit::cell_t cell = {})
        : companion_bytes_t(unit_id, passive_kind), unit_double_t(args_for(id, unit_bytes, cell)) {
        // Set in the body because the double's own initialiser would otherwise leave it at 100.
        raw_hp = hp;
        // An ordinary companion gets an entry as well, under kind 0, so a walk has to look at the
        // kind and not at whether the map is empty.
        statics_.emplace(
            passive_kind,
            std::pair{data::passive_t{0, 0, info::passiveinf_t(passive_bytes.data())}, 1u});
    }
    const data::unordered_multimap_ex* static_passives() const override { return &statics_; }

private:
    // Static because it runs before the unit exists; it may use nothing but its arguments.
    static unit::unit_args_t args_for(std::uint32_t id, const std::array<std::uint8_t, 128>& bytes,
                                      unit::cell_t cell) {
        unit::unit_args_t args;
        args.id = id;
        args.cell = cell;
        args.record = info::unitinf_t(bytes.data());
        return args;
    }
    data::unordered_multimap_ex statics_;
};

using CompanionWalksTest = battle_test::BattleTest;

TEST_F(CompanionWalksTest, CollectingAndTheTestsLeaveOutActiveValetsAndTheFallen) {
    battle::listener_map_t listeners;
    // Half a point of HP already counts as fallen, so the living test is not a plain comparison
    // with zero.
    auto standing = std::make_shared<companion_t>(1, 0x01000002, 30.0, 0);
    auto fallen = std::make_shared<companion_t>(2, 0x01000003, 0.5, 0);
    auto valet = std::make_shared<companion_t>(3, 0x01000004, 99.0, battle::kActiveValetPassive);
    listeners.entries.emplace(battle::listener_key_t{1, false}, standing);
    listeners.entries.emplace(battle::listener_key_t{2, false}, fallen);
    listeners.entries.emplace(battle::listener_key_t{3, false}, valet);

    {
        // The result holds shared pointers. The enclosing block destroys them before the resets
        // below; otherwise the standing companion would stay alive and still be found.
        const auto living = battle::collect_companions(listeners, true);
        ASSERT_EQ(living.size(), 1u);
        EXPECT_EQ(living[0], standing);
        EXPECT_EQ(battle::collect_companions(listeners, false).size(), 2u) << "the fallen one too";
    }

    standing.reset();
    // This walk treats valets differently from collecting: the valet with 99 HP counts here,
    // though collect_companions left it out.
    EXPECT_TRUE(battle::has_companion(listeners, true)) << "the active valet has HP";
    valet.reset();
    EXPECT_FALSE(battle::has_companion(listeners, true));
    EXPECT_TRUE(battle::has_companion(listeners, false));
    fallen.reset();
    EXPECT_FALSE(battle::has_companion(listeners, false));
    // The map does not own its companions, and the walks drop entries whose companion is gone.
    EXPECT_TRUE(listeners.entries.empty());
}

TEST_F(CompanionWalksTest, TheBattlesEndRecordsItsActiveValets) {
    ASSERT_TRUE(battle::_BTL_Initialize(false, true));
    battle::system_t* system = battle::current_system();
    auto fighter = std::make_shared<companion_t>(1, 0x01000002, 30.0, 0);
    auto valet = std::make_shared<companion_t>(2, 0x01000004, 30.0, battle::kActiveValetPassive);
    for (const auto& c : {fighter, valet}) {
        // The units map becomes the owner; the listener entry alone would not keep the companion
        // alive.
        system->units[c->id()] = c;
        system->listeners.entries.emplace(battle::listener_key_t{c->id(), false}, c);
    }
    // From here the battle holds the companions by itself, so the valet has to be recorded while
    // the release is still taking them down.
    fighter.reset();
    valet.reset();
    battle::_BTL_Release();
    // The set holds the btUnit id, not the battle id 2, and the fighter is absent.
    EXPECT_EQ(data::sections().avalet.get(), (data::id_set_value_t{0x01000004}));
}

TEST_F(CompanionWalksTest, TheChainSegmentHoldsTheNeighboursThatStandTogether) {
    battle::listener_map_t listeners;
    // The player is passed to the function separately and is not among the listeners.
    auto player = std::make_shared<companion_t>(1, 0x01000001, 50.0, 0, unit::cell_t{5, 5});
    auto a = std::make_shared<companion_t>(2, 0x01000002, 50.0, 0, unit::cell_t{6, 6});
    // Far from the others and without HP: it belongs to no segment, and asking for it gives an
    // empty list and index -1.
    auto dead = std::make_shared<companion_t>(3, 0x01000003, 0.0, 0, unit::cell_t{20, 20});
    auto b = std::make_shared<companion_t>(4, 0x01000004, 50.0, 0, unit::cell_t{9, 9});
    auto d = std::make_shared<companion_t>(5, 0x01000005, 50.0, 0, unit::cell_t{10, 10});
    std::uint32_t key = 1;
    // The keys follow the order a, dead, b, d and differ from the unit ids: a has key 1 but id 2.
    for (const auto& c : {a, dead, b, d})
        listeners.entries.emplace(battle::listener_key_t{key++, false}, c);

    // The index is the asked unit's place in its segment. Player (5, 5) and a (6, 6) touch
    // diagonally and form {1, 2}; b (9, 9) and d (10, 10) form {4, 5}; the gap between a and b
    // splits the two.
    struct case_t {
        const companion_t* unit;
        std::vector<std::uint32_t> ids;
        std::int32_t index;
    };
    for (const case_t& c :
         {case_t{a.get(), {1, 2}, 1}, case_t{d.get(), {4, 5}, 1}, case_t{b.get(), {4, 5}, 0},
          case_t{player.get(), {1, 2}, 0}, case_t{dead.get(), {}, -1}}) {
        const battle::chain_segment_t segment =
            battle::unit_chain_segment(listeners, player, *c.unit);
        std::vector<std::uint32_t> ids;
        for (const auto& member : segment.units) ids.push_back(member->id());
        EXPECT_EQ(ids, c.ids) << c.unit->id();
        EXPECT_EQ(segment.index, c.index) << c.unit->id();
    }
}

}  // namespace
