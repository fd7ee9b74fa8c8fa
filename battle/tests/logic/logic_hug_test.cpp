// Breaking a hug with its acts, the weighted ids of a parameter record less
// one id, and a companion marked inactive.
#include "battle/logic/logic_hug.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/resolver/logic_resolver_entries.h"
#include "battle/tests/logic_emitter_support.h"
#include "battle/units/unit_hold.h"
#include "data/rules/param_store.h"
#include "tools/doc_json_reader.h"

namespace {

namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace act = vessik::battle::act;

// Releases units from a hug in two ways, into an act list and into the sub-orders of an action,
// and filters the weighted ids of a stored record. The parameter store is dropped around each
// test, so that a record written in one does not reach another. The in-action release also leaves
// entries in a refresh list outside the action, and the teardown empties it.
class HugReleaseTest : public battle_test::EmitterTest {
protected:
    void SetUp() override {
        EmitterTest::SetUp();
        info::release_param_store();
    }
    void TearDown() override {
        info::release_param_store();
        logic::take_refresh_list();
        EmitterTest::TearDown();
    }
    // The kinds of the orders, in order.
    static std::vector<std::string> Kinds(const act::act_list_t& acts) {
        std::vector<std::string> kinds;
        for (const auto& order : acts) {
            // The first cast that fits names the order, so the sequence of these checks matters
            // wherever one type derives from another. An unlisted type still adds an entry as
            // other, which keeps the count true.
            if (dynamic_cast<const act::log_t*>(order.get()))
                kinds.push_back("log");
            else if (dynamic_cast<const act::end_hug_t*>(order.get()))
                kinds.push_back("end_hug");
            else if (dynamic_cast<const act::show_t*>(order.get()))
                kinds.push_back("show");
            else if (dynamic_cast<const act::waited_discard_t*>(order.get()))
                kinds.push_back("waited_discard");
            else if (dynamic_cast<const act::discard_t*>(order.get()))
                kinds.push_back("discard");
            else
                kinds.push_back("other");
        }
        return kinds;
    }
};

TEST_F(HugReleaseTest, AFreeUnitOnlyComesBackIntoView) {
    for (const bool hidden : {false, true}) {
        auto npc = FormUnit();
        npc->tracked = true;
        if (hidden) {
            npc->hide_token = std::make_shared<std::int32_t>(0);
            npc->visibility_value = 0.4;
            npc->controllers().ai->hidden = true;
        }
        act::act_list_t acts;
        logic::release_hug(acts, *npc, nullptr);
        const std::vector<std::string> expected =
            hidden ? std::vector<std::string>{"show", "waited_discard", "discard"}
                   : std::vector<std::string>{};
        EXPECT_EQ(Kinds(acts), expected);
        EXPECT_FALSE(npc->tracked);
        EXPECT_FALSE(npc->hide_token);
        // Starting from 0.4 the hidden unit ends at full 1.0, while the visible one ends at 0.0:
        // the reset belongs to the hidden case.
        EXPECT_EQ(npc->visibility_value, hidden ? 1.0 : 0.0);
        EXPECT_FALSE(npc->controllers().ai->hidden);
    }
}

TEST_F(HugReleaseTest, AHeldUnitIsLetGoByItsHolder) {
    auto holder = FormUnit();
    auto held = FormUnit(0, 4, 4);
    // Asserted, because without the passive in place its absence after the release would prove
    // nothing.
    ASSERT_TRUE(holder->add_passive(info::conditioninf_by_id(0x24000007), 3).exists);
    unit::unit_t::hold(*holder, *held);
    act::act_list_t acts;
    // Just the held unit is passed; the holder is reached through the hold itself, and loses its
    // passive too.
    logic::release_hug(acts, *held, nullptr);
    EXPECT_EQ(Kinds(acts), (std::vector<std::string>{"end_hug", "log"}));
    EXPECT_FALSE(held->hugged_by());
    EXPECT_FALSE(holder->has_passive_id(0x24000007));

    // The same in an action: the end of the hug and the line as sub-orders,
    // and the holder is refreshed when the action ends.
    auto holder2 = FormUnit();
    auto held2 = FormUnit(0, 6, 6);
    ASSERT_TRUE(holder2->add_passive(info::conditioninf_by_id(0x24000007), 3).exists);
    unit::unit_t::hold(*holder2, *held2);
    act::action_t action(nullptr, {}, 0, 0, act::user_t(*holder2, false, false), false);
    logic::release_hug_so(action, *held2);
    ASSERT_EQ(action.suborders.size(), 2u);
    EXPECT_NE(dynamic_cast<const act::end_hug_so*>(action.suborders[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const act::show_log_t<4>*>(action.suborders[1].get()), nullptr);
    const auto refreshed = logic::take_refresh_list();
    // One entry in all: the order-form release of the first pair above left nothing in this list.
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].lock(), holder2);
}

TEST_F(HugReleaseTest, WeightedIdsLeaveOutEveryEntryOfTheExcludedId) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(json_to_doc(R"({"7": {"deliverable": [{"3": [200, 201], "5": 200, "2": 202}]}})",
                            json_to_doc_options_t{}, bytes, error))
        << error;
    WriteLoose("data/btParam.dat", std::string(bytes.begin(), bytes.end()));
    const auto all = info::deliverable_ids(info::param_by_id(7), 0, false).entries;
    // The array under 3 counts as two entries, so three keys make four entries, and 200 stands in
    // two of them.
    ASSERT_EQ(all.size(), 4u);

    // 0x800007 finds the same record as 7, so the 0x800000 bit has no part in the lookup. No entry
    // has the id 0, so excluding 0 removes nothing.
    const auto same = logic::weighted_ids_except(0x800007, 0);
    ASSERT_EQ(same.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(same[i].value, all[i].value);

    const auto without = logic::weighted_ids_except(7, 200);
    std::vector<std::int32_t> kept;
    for (const auto& entry : without) kept.push_back(entry.value);
    std::vector<std::int32_t> expected;
    for (const auto& entry : all)
        if (entry.value != 200) expected.push_back(entry.value);
    EXPECT_EQ(kept, expected);
    // Four entries less the two for 200 leave 201 and 202. The fixed count matters because
    // expected is itself filtered from all.
    EXPECT_EQ(kept.size(), 2u);
}

}  // namespace
