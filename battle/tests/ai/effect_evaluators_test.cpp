// The computer units' evaluation of effects: the cached call every
// evaluator is reached through, the table by effect kind, the evaluators of
// the floor-wide effects, the item drop and the trap placement, and the
// usage-rate evaluator with its parameter tables.
#include "battle/ai/effect_evaluators.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/ai/floor_effect_evaluators.h"
#include "battle/ai/usage_rate_evaluation.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/rules/param_store.h"
#include "data/save/data_store.h"
#include "tools/doc_json_reader.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;

// Places a few units, traps and floor states on a small drawn floor, asks an evaluator for its
// verdict on them and compares it with the expected one, mostly in tables of cases. The base
// fixture writes the unit and effect records the tests name by id, and puts the shared item list
// and parameter store back afterwards. The derived fixture also fixes the state of the user's
// random engine, so a check covers both the verdict and whether a draw was spent. Loops that
// change the floor build a new one for each row and release it at the row's end, so no alert or
// trap reaches the next row.
constexpr std::uint32_t kParty = 0x01, kCompanion = 0x02, kEnemy = 0x100, kBoss = 0x300;
// Not applicable is what the cached call gives for a candidate it never asks about; neutral is a
// real answer that adds nothing to a plan's score, where useful adds one.
constexpr std::int32_t kUseful = logic::kVerdictUseful, kForbidden = logic::kVerdictForbidden,
                       kNeutral = logic::kVerdictNeutral,
                       kNotApplicable = logic::kVerdictNotApplicable;

// One open room of 10 x 8 cells: x runs from 1 to 10 and y from 1 to 8 inside the wall. Units and
// traps have to be placed within these bounds.
const std::vector<std::string> kRoom = {
    "############", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#",
    "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#", "############",
};

// Tests depend on the exact fields of these records, so changing one here can turn verdicts in
// several tables at once.
class EffectEvaluatorsTest : public battle_test::LogicTest {
protected:
    // Unit records: 300 a creature, 301 an object (byte 70 bit 1), 302 a
    // creature of 2 x 2 cells; floor
    // objects: 400 a zone (sub-kind 5), 401 a placed trap (kind 4, byte 71
    // bit 2), 402 a kind-4 trap the placement does not count, 403 a kind-3
    // trap.
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 302\nkind 1\nsize 2\nbase_stat[0] 20\n"
            "record\nid 400\nkind 3\nsize 1\nsubtype 5\n"
            "record\nid 401\nkind 4\nsize 1\nflags71 4\n"
            "record\nid 402\nkind 4\nsize 1\n"
            "record\nid 403\nkind 3\nsize 1\nflags71 4\n");
        // Effect records: kind 31 for everyone, kind 31 for party units only
        // (condition mask 0x03), kinds 59 placing (parameter 1) and removing
        // (parameter 0x10000: low half 0), kind 65 without and with its own
        // parameter id.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10800801\neffect_kind 31\n"
            "record\nid 0x10800802\neffect_kind 31\ncondition_mask 3\n"
            "record\nid 0x10800803\neffect_kind 59\nparam[0] 1\n"
            "record\nid 0x10800804\neffect_kind 59\nparam[0] 0x10000\n"
            "record\nid 0x10800805\neffect_kind 65\n"
            "record\nid 0x10800806\neffect_kind 65\nparam[0] 0x10800007\n");
        // The carried items live in a global section, not in the floor, so a copy is kept here for
        // TearDown to restore after a test has replaced them.
        items_ = data::sections().items.get().items;
    }
    void TearDown() override {
        data::sections().items.change().items = items_;
        // Drops parameters read from a test's own btParam.dat, so that the next test does not
        // evaluate with them.
        info::release_param_store();
        LogicTest::TearDown();
    }

    // Static because the static Evaluate of the usage-rate fixture calls it too.
    static info::skillinf_t Effect(std::int32_t id) { return info::skillinf_by_id(id); }

    // Turns a JSON text into the binary document form and makes it the parameter file that the
    // evaluators read. ASSERT_TRUE needs a void function and leaves only this helper, so after a
    // bad text the calling test goes on with the earlier parameters.
    void Params(const std::string& json) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(json_to_doc(json, json_to_doc_options_t{}, bytes, error)) << error;
        WriteLoose("data/btParam.dat", std::string(bytes.begin(), bytes.end()));
        // Comes after the write: the store is loaded again on the next lookup, which then finds
        // the new file.
        info::release_param_store();
    }

    // Puts a floor object on one cell; it serves for the zone record 400 as well as for the traps.
    // The id comes from the system's own serial counter, so several objects on one floor stay
    // distinct. The floor's list and the returned pointer share ownership, which is why callers
    // may ignore the result.
    static std::shared_ptr<unit::ltrap_t> AddTrap(battle::system_t& system, std::int32_t record,
                                                  int x, int y, bool dormant) {
        auto trap = std::make_shared<unit::ltrap_t>(
            unit::object_args_t{&system,
                                unit::next_object_id(system.serial_counter),
                                info::find_unitinf(record),
                                nullptr,
                                {x, y}},
            0, dormant, unit::kUnlimitedTurns);
        system.lowers.add(trap);
        return trap;
    }

    std::vector<data::item_t> items_;
};

// A stub that counts its calls stands in for the evaluator first, since a verdict alone cannot
// show whether it was asked again or remembered.
TEST_F(EffectEvaluatorsTest, TheCachedCallAsksOncePerCandidateAndOnlyWhomTheMaskAdmits) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, 300, kEnemy, 2, 2);
    const auto player = Npc(system, 300, kParty, 3, 2);
    const auto enemy = Npc(system, 300, kEnemy, 4, 2);
    int calls = 0;
    std::int32_t answer = kUseful;
    // Captures by reference, so a later change to the answer takes effect in any further call.
    const auto counted = [&](unit::unit_t&, unit::unit_t&, const info::skillinf_t&, std::int32_t) {
        ++calls;
        return answer;
    };
    // The mask 0x03 covers the party bit 0x01 and the companion bit 0x02. The enemy's 0x100 shares
    // no bit with it, so that candidate is refused.
    const info::skillinf_t party_only = Effect(0x10800802);
    logic::evaluation_cache_t cache;
    EXPECT_EQ(logic::evaluate_cached(*user, nullptr, party_only, cache, counted, 0),
              kNotApplicable);
    EXPECT_EQ(logic::evaluate_cached(*user, enemy.get(), party_only, cache, counted, 0),
              kNotApplicable);
    EXPECT_EQ(calls, 0) << "no candidate, or one the mask refuses, is never asked about";
    // A refusal leaves no entry behind; only verdicts that an evaluator really gave are stored.
    EXPECT_TRUE(cache.empty());

    EXPECT_EQ(logic::evaluate_cached(*user, player.get(), party_only, cache, counted, 0), kUseful);
    // From here a repeated question would come back neutral, so the useful verdict below can only
    // be the stored one. The changed last argument, 2 instead of 0, does not bring about a new
    // question either.
    answer = kNeutral;
    EXPECT_EQ(logic::evaluate_cached(*user, player.get(), party_only, cache, counted, 2), kUseful);
    EXPECT_EQ(calls, 1);

    // A real evaluator: the alert goes up between two questions of the
    // pass; the pass keeps its first answer, a new pass sees the alert.
    const info::skillinf_t alert = Effect(0x10800801);
    logic::evaluation_cache_t pass;
    EXPECT_EQ(logic::evaluate_cached(*user, player.get(), alert, pass, logic::alert_evaluate, 0),
              kUseful);
    system.floor_state.alert = std::make_shared<battle::indicator_record_t>();
    EXPECT_EQ(logic::evaluate_cached(*user, player.get(), alert, pass, logic::alert_evaluate, 0),
              kUseful);
    // A cache is good for one pass only: its entries are not dropped when the floor state changes,
    // so each new pass has to begin with an empty one.
    logic::evaluation_cache_t next;
    EXPECT_EQ(logic::evaluate_cached(*user, player.get(), alert, next, logic::alert_evaluate, 0),
              kNeutral);
}

TEST_F(EffectEvaluatorsTest, TheTableAnswersByEffectKind) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, 300, kEnemy, 2, 2);
    const auto player = Npc(system, 300, kParty, 3, 2);
    battle::ai_evaluators_i& evaluators = battle::effect_evaluators();
    // The second list includes -1 and 0, so asking about a kind that has no evaluator must give a
    // plain false, also for a negative number.
    for (const std::int32_t kind : {2,  3,  4,  5,  7,  9,  16, 21, 22, 23, 29, 31, 32, 37,
                                    41, 45, 49, 52, 56, 59, 61, 62, 63, 65, 73, 77, 81, 82})
        EXPECT_TRUE(evaluators.has_evaluator(kind)) << kind;
    // The other kinds' classes are not here.
    for (const std::int32_t kind : {-1, 0, 1, 30, 40, 64, 83, 92})
        EXPECT_FALSE(evaluators.has_evaluator(kind)) << kind;

    // The same state goes into both calls on purpose. If the table stored verdicts in it, the
    // second call would repeat useful instead of noticing the alert.
    logic::ai_row_state_t state;
    EXPECT_EQ(evaluators.evaluate(*user, *player, Effect(0x10800801), state, 0), kUseful);
    system.floor_state.alert = std::make_shared<battle::indicator_record_t>();
    EXPECT_EQ(evaluators.evaluate(*user, *player, Effect(0x10800801), state, 0), kNeutral);
    EXPECT_TRUE(state.verdicts.empty()) << "the caller's cached call keeps the verdicts";
}

// The turn logic's scoring reaches the table once it is registered: a
// companion's alert removal (kind 52, marked for evaluation) scores while
// the alert is up.
TEST_F(EffectEvaluatorsTest, RegisteredTheyScoreTheComputerUnitsPlans) {
    WriteRecords("table btSkill\nrecord\nid 0x10800807\neffect_kind 52\nflag_bytes[9] 0x10\n");
    // The registration is global and outlives the floor, so it has to be taken back before the
    // test ends.
    battle::set_ai_evaluators(&battle::effect_evaluators());
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, 300, kCompanion, 2, 2);
    const auto enemy = Npc(system, 300, kEnemy, 3, 2);
    const info::skillinf_t row = Effect(0x10800807);
    logic::ai_plans_t plans = {{2, 0, {enemy}}};
    logic::ai_evaluation_t quiet;
    // The return value says that the effect was weighed, not that it is worth using: it is true
    // here although the score stays 0.
    EXPECT_TRUE(logic::score_plans(*user, plans, {row}, quiet)) << "weighed, neutral";
    EXPECT_EQ(plans[0].score, 0);
    system.floor_state.alert = std::make_shared<battle::indicator_record_t>();
    // A new evaluation object, so nothing kept from the quiet pass can answer for the alerted one.
    // The plans are reused, but their score was 0, so the 1 below comes from this pass alone.
    logic::ai_evaluation_t alerted;
    EXPECT_TRUE(logic::score_plans(*user, plans, {row}, alerted));
    EXPECT_EQ(plans[0].score, 1);
    // Reached even after a failed check, because EXPECT macros do not leave the test; an ASSERT
    // above would skip it and leave the table registered for later tests.
    battle::set_ai_evaluators(nullptr);
}

TEST_F(EffectEvaluatorsTest, FloorEffectsAreWorthRaisingOnAFoeInReachAndLiftingForTheParty) {
    struct case_t {
        const char* name;
        logic::evaluator_t evaluator;
        std::uint32_t user_flags;
        std::int32_t candidate_record;
        std::uint32_t candidate_flags;
        int candidate_x;  // the user stands on (2, 2)
        // In the rows, the five 0 or 1 values before the verdict are these three and the two zone
        // flags below, in this order. For example 0, 0, 0, 1, 0 puts only the user in a zone.
        bool alert, anacoustic, loss;
        bool user_on_zone, candidate_on_zone;
        std::int32_t expected;
    };
    // Raising an effect is useful when an enemy-side user has a party or companion creature beside
    // it, the same effect is not up yet, and both or neither stand in a zone. A boss needs no such
    // closeness: its target at x 8 is six cells away. Lifting asks only for a user of the party's
    // side and for the matching effect to be up, so a candidate at x 9 does not matter.
    const case_t cases[] = {
        {"alert: adjacent player", logic::alert_evaluate, kEnemy, 300, kParty, 3, 0, 0, 0, 0, 0,
         kUseful},
        {"alert: a companion diagonal", logic::alert_evaluate, kEnemy, 300, kCompanion, 3, 0, 0, 0,
         0, 0, kUseful},
        {"alert: two cells away", logic::alert_evaluate, kEnemy, 300, kParty, 4, 0, 0, 0, 0, 0,
         kNeutral},
        {"alert: a boss reaches anyone", logic::alert_evaluate, kBoss, 300, kParty, 8, 0, 0, 0, 0,
         0, kUseful},
        {"alert: already up", logic::alert_evaluate, kEnemy, 300, kParty, 3, 1, 0, 0, 0, 0,
         kNeutral},
        {"alert: a party user", logic::alert_evaluate, kCompanion, 300, kParty, 3, 0, 0, 0, 0, 0,
         kNeutral},
        {"alert: an object", logic::alert_evaluate, kEnemy, 301, kParty, 3, 0, 0, 0, 0, 0,
         kNeutral},
        {"alert: an enemy", logic::alert_evaluate, kEnemy, 300, kEnemy, 3, 0, 0, 0, 0, 0, kNeutral},
        {"alert: the user in a zone", logic::alert_evaluate, kEnemy, 300, kParty, 3, 0, 0, 0, 1, 0,
         kNeutral},
        {"alert: both in zones", logic::alert_evaluate, kEnemy, 300, kParty, 3, 0, 0, 0, 1, 1,
         kUseful},
        {"anacoustic: its own record", logic::anacoustic_evaluate, kEnemy, 300, kParty, 3, 1, 0, 0,
         0, 0, kUseful},
        {"anacoustic: already up", logic::anacoustic_evaluate, kEnemy, 300, kParty, 3, 0, 1, 0, 0,
         0, kNeutral},
        {"loss: adjacent player", logic::loss_evaluate, kEnemy, 300, kParty, 3, 0, 0, 0, 0, 0,
         kUseful},
        {"loss: the world stands still", logic::loss_evaluate, kEnemy, 300, kParty, 3, 0, 0, 1, 0,
         0, kNeutral},
        {"loss: a party user", logic::loss_evaluate, kParty, 300, kEnemy, 3, 0, 0, 0, 0, 0,
         kNeutral},
        {"dealert: an enemy user", logic::dealert_evaluate, kEnemy, 300, kParty, 3, 1, 0, 0, 0, 0,
         kNeutral},
        {"dealert: while the alert is up", logic::dealert_evaluate, kCompanion, 300, kEnemy, 9, 1,
         0, 0, 0, 0, kUseful},
        {"dealert: no alert", logic::dealert_evaluate, kCompanion, 300, kEnemy, 9, 0, 1, 0, 0, 0,
         kNeutral},
        {"deanacoustic: while it is up", logic::deanacoustic_evaluate, kParty, 300, kEnemy, 9, 0, 1,
         0, 0, 0, kUseful},
        {"deanacoustic: an enemy user", logic::deanacoustic_evaluate, kEnemy, 300, kEnemy, 9, 0, 1,
         0, 0, 0, kNeutral},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, 300, c.user_flags, 2, 2);
        // A companion goes to (3, 3), diagonal to the user on (2, 2); other candidates share the
        // user's row, so there candidate_x alone sets the distance.
        const int y = c.candidate_flags == kCompanion ? 3 : 2;
        const auto candidate = Npc(system, c.candidate_record, c.candidate_flags, c.candidate_x, y);
        // The evaluators look only at whether a record is present, so a default one is enough to
        // raise the effect.
        if (c.alert) system.floor_state.alert = std::make_shared<battle::indicator_record_t>();
        if (c.anacoustic)
            system.floor_state.anacoustic = std::make_shared<battle::indicator_record_t>();
        if (c.loss) system.floor_state.loss = std::make_shared<battle::loss_record_t>();
        if (c.user_on_zone) AddTrap(system, 400, 2, 2, false);
        if (c.candidate_on_zone) AddTrap(system, 400, c.candidate_x, y, false);
        // The effect is the same kind 31 record for every row. The evaluator is called directly,
        // so the kind has no part in choosing it.
        EXPECT_EQ(c.evaluator(*user, *candidate, Effect(0x10800801), 0), c.expected) << c.name;
        battle::_BTL_Release();
    }
}

TEST_F(EffectEvaluatorsTest, AZoneShieldsOnlyAUnitOfOneCell) {
    battle::system_t& system = Floor(kRoom);
    AddTrap(system, 400, 2, 2, false);
    // A large foe over the zone is not in it, so the lone user in the zone
    // and the foe differ.
    const auto user = Npc(system, 300, kEnemy, 2, 2);
    const auto big = Npc(system, 302, kParty, 3, 2);
    EXPECT_EQ(logic::alert_evaluate(*user, *big, Effect(0x10800801), 0), kNeutral);
    // For a one-cell candidate this second zone would make the verdict useful, as in the row with
    // both in zones. It stays neutral here because of the candidate's size.
    AddTrap(system, 400, 3, 2, false);
    EXPECT_EQ(logic::alert_evaluate(*user, *big, Effect(0x10800801), 0), kNeutral)
        << "a zone under a unit of four cells does not count";
}

TEST_F(EffectEvaluatorsTest, ItemsAreWorthDroppingWhileTheLivingPartyCarriesAnUnequippedOne) {
    // Static because the items point to it and stay in the global list after the test body has
    // ended, until TearDown replaces them. The rows depend only on the pointer being set or null.
    static const std::array<std::uint8_t, 76> kMaster{};
    // The last number has two readings, chosen by the equipment flag: the owner of an equipment
    // piece, or the count of a stack. So 7 with the flag is worn and cannot be dropped, 0 with the
    // flag is spare, and 3 without it is a stack that can be.
    const auto item = [](std::uint32_t flags, std::int32_t owner, bool master) {
        data::item_t made;
        made.id = 0x21000001;
        made.master = master ? kMaster.data() : nullptr;
        made.flags = flags;
        made.count_or_owner = owner;
        return made;
    };
    const data::item_t equipped = item(data::kItemEquipment, 7, true);
    const data::item_t spare_piece = item(data::kItemEquipment, 0, true);
    const data::item_t potion = item(0, 3, true);
    // Equal to the potion except for the missing master record, so that alone makes its row
    // neutral.
    const data::item_t unknown = item(0, 3, false);
    struct case_t {
        const char* name;
        std::vector<data::item_t> items;
        std::uint32_t candidate_flags;
        // The fallen member has 0.5 rather than 0, so being alive takes more than hit points above
        // zero.
        double hp;
        std::int32_t candidate_record;
        std::int32_t expected;
    };
    const case_t cases[] = {
        {"only equipped items", {equipped, equipped}, kParty, 10, 300, kNeutral},
        {"nothing carried", {}, kParty, 10, 300, kNeutral},
        {"an item without master record", {equipped, unknown}, kParty, 10, 300, kNeutral},
        {"a stack after the equipped", {equipped, potion}, kParty, 10, 300, kUseful},
        {"an equipment piece without owner", {spare_piece}, kParty, 10, 300, kUseful},
        {"a companion is no party member", {potion}, kCompanion, 10, 300, kNeutral},
        {"a fallen member", {potion}, kParty, 0.5, 300, kNeutral},
        {"an object member", {potion}, kParty, 10, 301, kNeutral},
    };
    for (const case_t& c : cases) {
        // Set anew for every row, the empty list included, because the list is global and
        // releasing the floor does not clear it.
        data::sections().items.change().items = c.items;
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, 300, kEnemy, 2, 2);
        const auto candidate = Npc(system, c.candidate_record, c.candidate_flags, 3, 2, c.hp);
        EXPECT_EQ(logic::drop_items_evaluate(*user, *candidate, Effect(0x10800801), 0), c.expected)
            << c.name;
        battle::_BTL_Release();
    }
}

TEST_F(EffectEvaluatorsTest, TrapPlacementFollowsTheFirstCountedTrap) {
    struct trap_t {
        std::int32_t record;
        bool dormant;
    };
    struct case_t {
        const char* name;
        std::vector<trap_t> traps;       // on cells (1, 1), (2, 1), ... in order
        std::int32_t placing, removing;  // the verdicts of the two effects
    };
    // The verdicts turn around only when there is a counted trap and every counted trap is
    // dormant; then placing is neutral and removing useful. One ignited counted trap is enough to
    // turn them back, even behind a dormant one. Counting needs both kind 4 and bit 2 of byte 71:
    // record 402 lacks the bit and 403 has the wrong kind.
    const case_t cases[] = {
        {"no traps", {}, kUseful, kNeutral},
        {"an ignited trap", {{401, false}}, kUseful, kNeutral},
        {"all dormant", {{401, true}, {401, true}}, kNeutral, kUseful},
        {"one of them ignited", {{401, true}, {401, false}}, kUseful, kNeutral},
        {"uncounted traps only", {{402, false}, {403, false}}, kUseful, kNeutral},
        {"dormant, and an ignited one not counted", {{401, true}, {402, false}}, kNeutral, kUseful},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, 300, kEnemy, 5, 5);
        int x = 1;
        for (const trap_t& trap : c.traps) AddTrap(system, trap.record, x++, 1, trap.dormant);
        // The user is passed as its own candidate, as the verdict comes from the traps on the
        // floor and not from a target.
        EXPECT_EQ(logic::add_trap_evaluate(*user, *user, Effect(0x10800803), 0), c.placing)
            << c.name;
        // The parameter 0x10000 is not zero as a whole, so this verdict also shows that only the
        // low 16 bits choose between placing and removing.
        EXPECT_EQ(logic::add_trap_evaluate(*user, *user, Effect(0x10800804), 0), c.removing)
            << c.name;
        battle::_BTL_Release();
    }
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, 300, kEnemy, 1, 1);
    // The evaluator is fetched by kind while the effect passed in is a kind 31 record, so the
    // verdict does not rest on the effect's own fields.
    EXPECT_EQ(logic::evaluator_of(63)(*user, *user, Effect(0x10800801), 2), kUseful)
        << "the placement from the effect's own list is always worth it";
}

// The usage rate of the effects 0x10800805 (its parameters under its own
// id 0x10000805 = 268437509) and 0x10800806 (under 0x10000007 = 268435463).
class UsageRateTest : public EffectEvaluatorsTest {
protected:
    // The parameter key is the id with bit 0x00800000 cleared: 0x10800805 becomes 0x10000805.
    static constexpr std::int32_t kOwnId = 0x10800805;
    // This record names 0x10800007 in its first parameter, and the same bit is cleared there,
    // giving 0x10000007. Entries under the effect's own id are not used for it.
    static constexpr std::int32_t kNamedId = 0x10800806;

    // The user's verdict and whether its action engine moved one step.
    struct outcome_t {
        std::int32_t verdict;
        bool stepped;
    };
    // Runs the evaluator with the user as its own candidate, starting from a fixed engine state,
    // so that a draw gives the same number in every run. Prior is the verdict already given in the
    // group; 0 means that there is none yet.
    static outcome_t Evaluate(unit::unit_t& user, std::int32_t effect, std::int32_t prior = 0) {
        logic::ai_t& controller = battle::unit_ai_get(user);
        controller.ai_engine = battle_test::Engine64(0x0123456789ABCDEFull);
        // A copy moved on by one step gives the state to expect after exactly one draw; the
        // controller's own engine is left at the start.
        battle::engine64_t stepped = controller.ai_engine;
        stepped.discard(1);
        const std::int32_t verdict = logic::usage_rate_evaluate(user, user, Effect(effect), prior);
        const bool moved = controller.ai_engine.value() == stepped.value();
        EXPECT_TRUE(moved || controller.ai_engine.value() == 0x0123456789ABCDEFull)
            << "the engine moves one step or not at all";
        return {verdict, moved};
    }
};

TEST_F(UsageRateTest, WithoutAUsageRateTableTheEffectIsAlwaysWorthIt) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, 300, kEnemy, 2, 2);
    // In each row the id that is looked up has no filled usage-rate table. The evaluator then
    // answers useful before it reaches the draw, so the engine must stand still.
    const struct {
        const char* name;
        std::string params;
        std::int32_t effect;
    } cases[] = {
        {"no entry", R"({"7": {}})", kOwnId},
        {"no usage-rate key", R"({"268437509": {"life": 0.5}})", kOwnId},
        {"not a table", R"({"268437509": {"usage-rate": 0.5}})", kOwnId},
        {"an empty table", R"({"268437509": {"usage-rate": {}}})", kOwnId},
        {"the named entry lacks it", R"({"268437509": {"usage-rate": {"life": 2}}})", kNamedId},
    };
    for (const auto& c : cases) {
        // Only the parameters change between rows. They are read at evaluation time, so one floor
        // and one user serve for all.
        Params(c.params);
        const outcome_t outcome = Evaluate(*user, c.effect);
        EXPECT_EQ(outcome.verdict, kUseful) << c.name;
        EXPECT_FALSE(outcome.stepped) << c.name;
    }
}

TEST_F(UsageRateTest, LaterCandidatesOfAGroupRepeatTheFirstVerdict) {
    Params(R"({"268437509": {"usage-rate": {"life": 0.01}}})");
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, 300, kEnemy, 2, 2);
    EXPECT_EQ(Evaluate(*user, kOwnId, 0).verdict, kForbidden);
    // The table forbids this user, as the call before shows, so useful can only be the repeated
    // first verdict.
    const outcome_t after_useful = Evaluate(*user, kOwnId, 1);
    EXPECT_EQ(after_useful.verdict, kUseful);
    EXPECT_FALSE(after_useful.stepped);
    // Forbidden is also what a new evaluation would give; here the unmoved engine is what shows
    // that the verdict was repeated.
    const outcome_t after_other = Evaluate(*user, kOwnId, 2);
    EXPECT_EQ(after_other.verdict, kForbidden);
    EXPECT_FALSE(after_other.stepped);
}

TEST_F(UsageRateTest, AHealthyUserHoldsBackBeforeAnyDraw) {
    // With distance 1 and one friendly unit the draw always succeeds.
    Params(R"({"268435463": {"usage-rate": {"life": 0.5, "distance": 1, "friendly-unit": 1}}})");
    // The limit itself counts as healthy: at exactly 0.5 the user still holds back. As 0.5 is a
    // power of two, scaling by it is exact and rounding cannot tip this row.
    for (const double share : {0.6, 0.5, 0.4}) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, 300, kEnemy, 2, 2);
        user->raw_hp = share * user->max_hp();
        const outcome_t outcome = Evaluate(*user, kNamedId);
        EXPECT_EQ(outcome.verdict, share >= 0.5 ? kForbidden : kUseful) << share;
        // The step is expected at every share, so a user that is held back has used up one engine
        // step as well.
        EXPECT_TRUE(outcome.stepped) << share;
        battle::_BTL_Release();
    }
}

TEST_F(UsageRateTest, WithoutADistanceNoDrawSucceeds) {
    struct case_t {
        const char* name;
        std::string rates;
        std::int32_t expected;
    };
    // Without a distance the draw fails whatever the rate; with distance 1 a rate of 5 always gets
    // through. For friendly units and ignited traps a successful draw makes the effect useful. For
    // "trap" it is the other way round: success forbids and failure allows. That rule also settles
    // the row with both trap keys, since "ignited-trap" alone would be forbidden there.
    const case_t cases[] = {
        {"friendly units", R"("friendly-unit": 5)", kForbidden},
        {"ignited traps", R"("ignited-trap": 5)", kForbidden},
        {"traps: the failed draw decides", R"("trap": 5, "ignited-trap": 5)", kUseful},
        {"distance 1 and friendly units", R"("distance": 1, "friendly-unit": 5)", kUseful},
        {"distance 1 and ignited traps", R"("distance": 1, "ignited-trap": 5)", kUseful},
        {"distance 1 and traps", R"("distance": 1, "trap": 5)", kForbidden},
    };
    for (const case_t& c : cases) {
        // A row holds only the inside of the usage-rate table; the three closing braces end that
        // table, the entry and the document.
        Params(R"({"268437509": {"usage-rate": {)" + c.rates + "}}}");
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, 300, kEnemy, 2, 2);
        // Not dormant, so it is there for the "trap" and the "ignited-trap" rule alike.
        AddTrap(system, 401, 6, 6, false);
        const outcome_t outcome = Evaluate(*user, kOwnId);
        EXPECT_EQ(outcome.verdict, c.expected) << c.name;
        // One step for every row, also for the one with two trap rules: a single draw serves the
        // whole evaluation.
        EXPECT_TRUE(outcome.stepped) << c.name;
        battle::_BTL_Release();
    }
}

// "friendly-unit" read at the number of living units of the user's side:
// the user and one more enemy (a fallen one and a party unit do not count).
TEST_F(UsageRateTest, ArraysAreReadAtTheCountSkippingWhatIsNotANumber) {
    struct case_t {
        const char* friendly;
        std::int32_t expected;  // useful exactly when the value read is 1
    };
    // The count is 2, so reading starts at index 2, or at the last element of a shorter array, and
    // moves forward to the first number. [0, 0, "x", 1] skips "x" and reads 1, while [0, 1] ends
    // at index 1 and reads 1. Reading never turns back: [1, "x"] starts on "x", finds no number
    // after it and is forbidden, just like the empty array.
    const case_t cases[] = {
        {"1", kUseful},
        {"[0, 0, 1]", kUseful},
        {"[0, 0, \"x\", 1]", kUseful},
        {"[1, 1, \"x\", 0]", kForbidden},
        {"[0, 0, \"x\"]", kForbidden},
        {"[0, 1]", kUseful},
        {"[1, \"x\"]", kForbidden},
        {"[]", kForbidden},
    };
    for (const case_t& c : cases) {
        Params(std::string(R"({"268437509": {"usage-rate": {"distance": 1, "friendly-unit": )") +
               c.friendly + "}}}");
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, 300, kEnemy, 2, 2);
        // The returned pointers can be dropped, because the system keeps the units it was given.
        Npc(system, 300, kEnemy, 5, 5);
        Npc(system, 300, kEnemy, 6, 5, 0.5);
        Npc(system, 300, kParty, 7, 5);
        // With distance 1 a value of 1 always passes the draw and 0 never does, so the verdict
        // tells which element was read.
        EXPECT_EQ(Evaluate(*user, kOwnId).verdict, c.expected) << c.friendly;
        battle::_BTL_Release();
    }
}

}  // namespace
