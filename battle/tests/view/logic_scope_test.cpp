// The scope emitter's sub-orders for one scan result, and the marker
// refresh with its line for floor effects that just started.
#include "battle/view/logic_scope.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/actions/floor_knowledge.h"
#include "battle/acts/act_orders.h"
#include "battle/tests/logic_emitter_support.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace {

namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
using vessik::gameid::UNIT_ID;

// The tests here fill a scoped_t by hand, run an emitter on it and read back what the emitter left
// in the action or the act list. For the sub-orders, the record points at a scope_state_t that
// outlives it, so a test can check both the orders and the blind mode and shown ids stored for the
// next scan. The marker update is driven with plain flag words instead: the new flags, the old
// ones and the mode, passed by pointer, where null means there is nothing to compare.
class ScopeTest : public battle_test::EmitterTest {
protected:
    act::action_t MakeAction() {
        return act::action_t(nullptr, {}, 0, 0, act::user_t(*FormUnit(), false, false), false);
    }
    // The kinds of the action's sub-orders, in order.
    static std::vector<std::string> Kinds(const act::action_t& action) {
        // Anything the casts don't recognise is recorded as "other", so an unexpected sub-order
        // makes the list comparison fail instead of going unnoticed. The template arguments count
        // too: a hides_so with a number other than 5 is a different type and also ends up as
        // "other".
        std::vector<std::string> kinds;
        for (const auto& so : action.suborders) {
            const act::suborder_t* p = so.get();
            if (dynamic_cast<const act::hides_so<5>*>(p))
                kinds.push_back("hides");
            else if (dynamic_cast<const act::discard_objects_t<4>*>(p))
                kinds.push_back("discard");
            else if (auto* b = dynamic_cast<const act::marker_blind_so*>(p))
                kinds.push_back(b->blind ? "blind" : "blind off");
            else if (dynamic_cast<const act::marker_so*>(p))
                kinds.push_back("markers");
            else
                kinds.push_back("other");
        }
        return kinds;
    }
};

TEST_F(ScopeTest, ScopeResultsGiveOnlyWhatChanged) {
    struct case_t {
        const char* name;
        std::int32_t blind_before;
        std::set<UNIT_ID> markers;
        bool dirty;
        std::int32_t blind;
        bool force;
        bool leaving;
        std::vector<std::string> kinds;
        std::int32_t blind_after;
        std::set<UNIT_ID> shown_after;
    };
    // Each case starts with ids 1 and 2 already shown, so a case that scans the same two ids
    // without force expects no marker sub-order.
    const std::set<UNIT_ID> shown{1, 2};
    for (const case_t& c : {
             // Blind 1 gives "blind", 2 gives "blind off", and 0 overwrites a stored 3 without an
             // order. With other markers, {1, 3} against {1, 2}, a marker sub-order goes out but
             // the shown ids stay {1, 2}; an empty scan does replace them with the empty set, and
             // sends an order if the record is dirty. The last case fixes the order of the
             // sub-orders: hides, discard, blind, markers.
             case_t{"nothing changed", 0, shown, false, 0, false, false, {}, 0, shown},
             case_t{"blind to 0 is only stored", 3, shown, false, 0, false, false, {}, 0, shown},
             case_t{"blind 1", 0, shown, false, 1, false, false, {"blind"}, 1, shown},
             case_t{"blind 2", 0, shown, false, 2, false, false, {"blind off"}, 2, shown},
             case_t{"other markers", 0, {1, 3}, false, 0, false, false, {"markers"}, 0, shown},
             case_t{"forced", 0, shown, false, 0, true, false, {"markers"}, 0, shown},
             case_t{"empty, clean", 0, {}, false, 0, false, false, {}, 0, {}},
             case_t{"empty, dirty", 0, {}, true, 0, false, false, {"markers"}, 0, {}},
             case_t{"all",
                    0,
                    {4},
                    false,
                    1,
                    false,
                    true,
                    {"hides", "discard", "blind", "markers"},
                    1,
                    shown},
         }) {
        // Built anew for each case, because the emitter writes the blind mode and the shown ids
        // back through scoped.shared.
        logic::scope_state_t state{c.blind_before, shown};
        logic::scoped_t scoped;
        scoped.shared = &state;
        scoped.markers = c.markers;
        scoped.markers_dirty = c.dirty;
        scoped.marker_flag = 1;
        // One entry in each list is enough to call for a "hides" and a "discard" sub-order; the
        // other cases leave both lists empty and expect neither.
        if (c.leaving) {
            scoped.leaving.emplace_back(7, 0.5, std::weak_ptr<void>());
            scoped.discards.push_back(std::make_shared<int>(0));
        }
        auto action = MakeAction();
        logic::emit_scope_suborders(action, scoped, true, c.blind, c.force);
        EXPECT_EQ(Kinds(action), c.kinds) << c.name;
        EXPECT_EQ(state.blind, c.blind_after) << c.name;
        EXPECT_EQ(state.shown_ids, c.shown_after) << c.name;
        // The record is drained even when no sub-order results: in "nothing changed" the markers
        // {1, 2} go in, nothing comes out, and the set is still empty afterwards.
        EXPECT_TRUE(scoped.markers.empty() && scoped.leaving.empty() && scoped.discards.empty())
            << c.name;
        EXPECT_FALSE(scoped.markers_dirty) << c.name;
    }
}

TEST_F(ScopeTest, MovedListsArriveWhole) {
    // With blind 0 and no discards, just the hides and the markers remain, which is why exactly
    // two sub-orders are expected.
    logic::scope_state_t state;
    logic::scoped_t scoped;
    scoped.shared = &state;
    scoped.leaving.emplace_back(7, 0.5, std::weak_ptr<void>());
    scoped.markers = {5, 6};
    auto action = MakeAction();
    logic::emit_scope_suborders(action, scoped, false, 0, false);
    ASSERT_EQ(action.suborders.size(), 2u);
    // A dynamic_cast to a reference throws on the wrong type, so these lines also check that the
    // hides come before the markers.
    const auto& hides = dynamic_cast<const act::hides_so<5>&>(*action.suborders[0]);
    ASSERT_EQ(hides.entries.size(), 1u);
    EXPECT_EQ(std::get<0>(hides.entries[0]), 7u);
    EXPECT_EQ(hides.fade_arg, -1);
    EXPECT_EQ(hides.timing, 5);
    const auto& markers = dynamic_cast<const act::marker_so&>(*action.suborders[1]);
    EXPECT_EQ(markers.units, (std::set<UNIT_ID>{5, 6}));
}

TEST_F(ScopeTest, FloorEffectNamesFollowTheirListedOrder) {
    // Bits 0x02, 0x04 and 0x10 name Alpha, Beta and Delta, while 0x01 adds no text. The mask 0x18
    // contains the Delta bit 0x10 yet reads "Gamma" alone, so the two bits together count as one
    // effect and replace Delta.
    for (const auto& [mask, names] : {
             std::pair<std::uint32_t, const char*>{0x00, ""},
             {0x01, ""},
             {0x02, "Alpha"},
             {0x06, "Alpha, Beta"},
             {0x12, "Alpha, Delta"},
             {0x18, "Gamma"},
             {0x16, "Alpha, Beta, Delta"},
         }) {
        EXPECT_STREQ(logic::detector_t::flags_text(mask).c_str(), names) << mask;
    }
}

TEST_F(ScopeTest, MarkerUpdateReportsOnlyNewEffects) {
    auto unit = FormUnit();
    auto source = FormUnit();
    const std::int32_t mode = 3;
    struct case_t {
        std::uint32_t now, before;
        const char* line;  // null: none
        const vessik::battle::unit::unit_t* source;
    };
    // The line names the bits set now but not before: 0x06 after 0x02 leaves 0x04, hence "Beta",
    // and 0x06 after 0x06 leaves nothing, hence no line.
    for (const case_t& c :
         {case_t{0x06, 0x06, nullptr, nullptr}, case_t{0x06, 0x02, "Now: Beta", nullptr},
          case_t{0x06, 0x00, "Now: Alpha, Beta", source.get()}}) {
        act::act_list_t acts;
        logic::emit_marker_update(acts, *unit, &c.now, &c.before, &mode, c.source);
        // The line comes first and the marker update last. The count is asserted before acts[0] is
        // read as the line, since without a line that slot holds the update.
        ASSERT_EQ(acts.size(), c.line != nullptr ? 2u : 1u) << c.now << " " << c.before;
        if (c.line != nullptr) {
            EXPECT_STREQ(static_cast<const act::log_t&>(*acts[0]).text.c_str(), c.line);
        }
        const auto& update = dynamic_cast<const act::upd_marker_t&>(*acts.back());
        EXPECT_TRUE(update.set_mode);
        EXPECT_EQ(update.mode_value, 3);
        // Without a source the update waits for the actors and carries the unit's id; with a
        // source it does not wait and its unit is 0.
        EXPECT_EQ(update.wait_for_actors, c.source == nullptr);
        EXPECT_EQ(update.unit, c.source == nullptr ? unit->id() : 0u);
    }
}

TEST_F(ScopeTest, TheIdMarkFlagForcesTheMarkerUpdate) {
    auto unit = FormUnit();
    const std::int32_t mode = 1;
    // The dungeon record is reached through a global instance, so its value is kept here and put
    // back after the loop for the tests that follow.
    const std::uint32_t saved = vessik::data::dungeon_instance().get().floor_value;
    for (const bool marked : {false, true}) {
        vessik::data::dungeon_instance().change().floor_value = marked ? 0x100u : 0u;
        act::act_list_t acts;
        // Null flag words give no line, which leaves the update as the single act.
        logic::emit_marker_update(acts, *unit, nullptr, nullptr, &mode, nullptr);
        ASSERT_EQ(acts.size(), 1u);
        EXPECT_EQ(dynamic_cast<const act::upd_marker_t&>(*acts.back()).force, marked);
    }
    vessik::data::dungeon_instance().change().floor_value = saved;
}

}  // namespace
