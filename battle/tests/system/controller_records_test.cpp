// The saved "pc" and "ai" arrays of the controllers: the bytes each writes,
// and what a load makes of hand-assembled, short, mistyped and damaged
// arrays, with the engines stirred by the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "battle/units/unit_controllers.h"
#include "data/save/save_packer.h"
#include "tests/support/manual_clock.h"
#include "vlib/doc_reader.h"

namespace {

namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using bytes_t = std::vector<std::uint8_t>;

constexpr std::uint64_t kMissing = 0x0139408D00000000ull;

template <typename Controller>
bytes_t Saved(const Controller& controller) {
    data::packer_t root(data::packer_t::root_t::array);
    controller.save(root);
    return root.finish();
}

// The array's root node; the bytes must outlive it.
doc_node_t Open(const bytes_t& bytes) {
    const std::uint8_t* pos = bytes.data();
    return doc_open(pos, bytes.data() + bytes.size(), /*lower_keys=*/false);
}

std::uint64_t Stepped(std::uint64_t state, std::uint64_t steps) {
    return logic::engine_of(state).discard(steps).value();
}

TEST(ControllerRecordsTest, ControllersWriteTheirValuesInOrder) {
    solvenk::testing::ManualClock clock;  // standing at 0: no stirring
    logic::pc_t pc;
    pc.trail = {5, -1};
    pc.floor_under = 1;
    const bytes_t pc_bytes = {
        0x08,                          // the array
        0x14, 0x01,                    // version 1
        0x02,                          // dirty
        0x04,                          // turn toggle 0
        0x02,                          // extra-turn toggle
        0x08, 0x15, 0x05,              // trail [5,
        0x35, 0xFF, 0xFF, 0xFF, 0xFF,  //  -1]
        0x82,                          // end of the trail riding on the turn-end mark
        0x35, 0xFF, 0xFF, 0xFF, 0xFF,  // exit cell -1
        0x01,                          // no range engine
        0x14, 0xFF,                    // trail reset turn -1
        0x35, 0x00, 0x80, 0xFF, 0xFF,  // trail restart turn -32768 as unsigned
        0x14, 0x01,                    // floor-under state
        0x80,
    };

    logic::ai_t ai;
    ai.dirty = true;
    ai.turn_toggle = 2;
    ai.moved = true;
    ai.ai_engine = logic::engine_of(0x0000000100000002ull);
    ai.second_engine = logic::engine_of(7);
    ai.visited_exits = {12};
    ai.turn_end_mark = true;
    ai.last_used_skill = 0x10000005;
    ai.engaged_count = 3;
    ai.alert_count = -200;
    ai.player_moved = true;
    ai.hit_count = 1;
    ai.floor_under = -1;
    ai.held_item = std::make_unique<logic::held_item_t>(
        logic::held_item_t{logic::engine_of(0x0139408DCBBF7A44ull), 6});
    ai.combine_count = -1;
    ai.combine_turn = 300;
    ai.fourth_engine = logic::engine_of(0x0000000500000000ull);
    ai.first_floor_mark = -1;
    ai.hidden = true;
    ai.trail_reset_turn = -1;
    ai.trap_draw_count = 2;
    ai.tracking_used_skills = true;  // with no skill: nil
    ai.struck_by = 0x0101;
    const bytes_t ai_bytes = {
        0x08, 0x14, 0x01,                                      // 1 version
        0x03,                                                  // 2 dirty
        0x14, 0x02,                                            // 3 turn toggle
        0x02,                                                  // 4 skill-used
        0x03,                                                  // 5 moved
        0x35, 0xFF, 0xFF, 0xFF, 0xFF,                          // 6 waypoint -1
        0x45, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 7 AI engine
        0x15, 0x07,                                            // 8 second engine, high 0
        0x08, 0x15, 0x0C,                                      // 9 visited exits [12]
        0x88,                                                  // 10 trail []
        0xC5, 0x00, 0x00, 0x00, 0x00, 0x8D, 0x40, 0x39, 0x01,  // 11 third engine
        0x01,                                                  // 12 no condition engine
        0x02,                                                  // 13 done
        0x02,                                                  // 14 third round
        0x03,                                                  // 15 turn-end mark
        0x34, 0x05, 0x00, 0x00, 0x10,                          // 16 last used skill
        0x04,                                                  // 17 patrol
        0x14, 0x03,                                            // 18 engaged
        0x24, 0x38, 0xFF,                                      // 19 alert -200
        0x04,                                                  // 20 wander
        0x03,                                                  // 21 player-moved
        0x14, 0x01,                                            // 22 hit count
        0x04,                                                  // 23 withdraw
        0x02,                                                  // 24 stolen-item
        0x02,                                                  // 25 extra-action
        0x14, 0xFF,                                            // 26 floor-under -1
        0x08, 0x45, 0x44, 0x7A, 0xBF, 0xCB, 0x8D, 0x40, 0x39,
        0x01, 0x14, 0x06,                                      // 27 held item [engine, 6]
        0x84,                                                  // 28 nap countdown
        0x02,                                                  // 29 summoned
        0x14, 0xFF,                                            // 30 combine count -1
        0x25, 0x2C, 0x01,                                      // 31 combine turn 300
        0x01,                                                  // 32 no range engine
        0x45, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,  // 33 fourth engine
        0x14, 0xFF,                                            // 34 first floor mark
        0x03,                                                  // 35 hidden
        0x05,                                                  // 36 last-near turn
        0x01,                                                  // 37 no target cells
        0x04,                                                  // 38 second floor mark
        0x14, 0xFF,                                            // 39 trail reset turn
        0x35, 0x00, 0x80, 0xFF, 0xFF,                          // 40 trail restart turn
        0x05,                                                  // 41 anchor cell 0
        0x15, 0x02,                                            // 42 trap draws
        0x05,                                                  // 43 summon draws
        0x03,                                                  // 44 tracking
        0x01,                                                  // 45 used skills: none
        0x25, 0x01, 0x01,                                      // 46 struck-by
        0x05,                                                  // 47 back-step turn
        0x35, 0xFE, 0xFF, 0xFF, 0xFF,                          // 48 remembered turn
        0x14, 0xFF,                                            // 49 remembered target
        0x80,
    };

    const struct {
        const char* name;
        bytes_t saved;
        bytes_t expected;
        std::size_t values;
    } cases[] = {
        {"pc", Saved(pc), pc_bytes, 11},
        {"ai", Saved(ai), ai_bytes, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.saved, c.expected);
        EXPECT_EQ(Open(c.saved).size(), c.values);
    }
    // At clock 0 nothing is stirred, so a load writes the same bytes again;
    // the player's floor-under state is the one value not read back.
    EXPECT_EQ(Saved(logic::ai_t(Open(ai_bytes))), ai_bytes);
    const logic::pc_t loaded(Open(pc_bytes));
    EXPECT_EQ(loaded.trail, (std::deque<std::int32_t>{5, -1}));
    EXPECT_EQ(loaded.exit_cell, -1);
    EXPECT_EQ(loaded.trail_restart_turn, -32768);
    EXPECT_EQ(loaded.floor_under, 0);
}

// An "ai" array of the values `fill` puts after the version `version`.
bytes_t AiArray(std::int32_t version, const std::function<void(data::packer_t&)>& fill = {}) {
    data::packer_t root(data::packer_t::root_t::array);
    root.put_int32(version);
    if (fill) fill(root);
    return root.finish();
}

// Elements 2 to 11 of an "ai" array with the given engines, then the
// condition engine (element 12).
void EnginesThrough12(data::packer_t& array, std::uint64_t engine, std::uint64_t condition) {
    array.put_bool(false);
    array.put_int32(0);
    array.put_bool(false);
    array.put_bool(false);
    array.put_uint32(0);
    array.put_uint64(engine);
    array.put_uint64(engine);
    { data::packer_t exits(array); }
    { data::packer_t trail(array); }
    array.put_uint64(engine);
    array.put_uint64(condition);
}

TEST(ControllerRecordsTest, LoadsFallBackAndStirTheirEngines) {
    const std::uint64_t kSaved = 0x0000123400005678ull;
    const struct {
        const char* name;
        double seconds;
        bytes_t bytes;
        std::function<void(const logic::ai_t&)> expect;
    } cases[] = {
        {"an array ending after the version: initial values", 0.0, AiArray(1),
         [](const logic::ai_t& ai) {
             for (const auto* engine :
                  {&ai.ai_engine, &ai.second_engine, &ai.third_engine, &ai.fourth_engine})
                 EXPECT_EQ(engine->value(), kMissing);
             EXPECT_FALSE(ai.condition_engine);
             EXPECT_FALSE(ai.held_item);
             EXPECT_EQ(ai.remembered_turn, 0xFFFFFFFEu);
             EXPECT_EQ(ai.remembered_target, -1);
             EXPECT_EQ(ai.back_step_turn, 0u);
             EXPECT_EQ(ai.waypoint, -1);
             EXPECT_EQ(ai.trail_reset_turn, -1);
             EXPECT_EQ(ai.trail_restart_turn, -32768);
         }},
        {"the same at 1.3 s: stirred 0, 13, 13, 13 steps", 1.3, AiArray(1),
         [](const logic::ai_t& ai) {
             EXPECT_EQ(ai.ai_engine.value(), kMissing);
             EXPECT_EQ(ai.second_engine.value(), Stepped(kMissing, 13));
             EXPECT_EQ(ai.third_engine.value(), Stepped(kMissing, 13));
             EXPECT_EQ(ai.fourth_engine.value(), Stepped(kMissing, 13));
         }},
        {"a condition engine at 1.3 s: stirred 2 steps", 1.3,
         AiArray(1, [&](data::packer_t& a) { EnginesThrough12(a, kSaved, kSaved); }),
         [&](const logic::ai_t& ai) {
             EXPECT_EQ(ai.ai_engine.value(), kSaved);
             EXPECT_EQ(ai.second_engine.value(), Stepped(kSaved, 13));
             ASSERT_TRUE(ai.condition_engine);
             EXPECT_EQ(ai.condition_engine->value(), Stepped(kSaved, 2));
         }},
        {"version 2 at 1.3 s: initial values, unstirred", 1.3,
         AiArray(2, [&](data::packer_t& a) { EnginesThrough12(a, kSaved, kSaved); }),
         [](const logic::ai_t& ai) {
             EXPECT_FALSE(ai.dirty);
             for (const auto* engine :
                  {&ai.ai_engine, &ai.second_engine, &ai.third_engine, &ai.fourth_engine})
                 EXPECT_EQ(engine->value(), kMissing);
             EXPECT_FALSE(ai.condition_engine);
         }},
        {"engines saved as 0 read as missing", 0.0,
         AiArray(1, [](data::packer_t& a) { EnginesThrough12(a, 0, 0); }),
         [](const logic::ai_t& ai) {
             EXPECT_EQ(ai.ai_engine.value(), kMissing);
             EXPECT_EQ(ai.third_engine.value(), kMissing);
             EXPECT_FALSE(ai.condition_engine) << "an engine of 0 would never move";
         }},
        {"mistyped elements are passed over, the rest still read", 0.0,
         AiArray(1,
                 [](data::packer_t& a) {
                     a.put_int32(1);     // dirty: not a boolean
                     a.put_bool(true);   // turn toggle: no integer
                     a.put_bool(true);   // skill-used
                     a.put_string("x");  // moved
                     a.put_int32(-1);    // waypoint as a signed -1
                 }),
         [](const logic::ai_t& ai) {
             EXPECT_FALSE(ai.dirty);
             EXPECT_EQ(ai.turn_toggle, 0);
             EXPECT_TRUE(ai.skill_used);
             EXPECT_FALSE(ai.moved);
             EXPECT_EQ(ai.waypoint, -1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        solvenk::testing::ManualClock clock;
        clock.Advance(c.seconds);
        c.expect(logic::ai_t(Open(c.bytes)));
    }
}

TEST(ControllerRecordsTest, AHeldItemAndListsReadFromTheirArrays) {
    logic::ai_t saved;
    saved.held_item = std::make_unique<logic::held_item_t>();
    saved.held_item->engine = logic::engine_of(0);  // damaged
    saved.held_item->id = 0x2100000A;
    saved.target_cells = {-1, 40};
    saved.tracking_used_skills = true;
    saved.used_skills = {0x10000002, 0x10000001};
    saved.range_engine = std::make_shared<vessik::battle::engine64_t>(logic::engine_of(99));

    solvenk::testing::ManualClock clock;
    clock.Advance(5.0);
    const bytes_t bytes = Saved(saved);
    const logic::ai_t loaded{Open(bytes)};
    ASSERT_TRUE(loaded.held_item);
    EXPECT_EQ(loaded.held_item->engine.value(), kMissing);
    EXPECT_EQ(loaded.held_item->id, 0x2100000A);
    EXPECT_EQ(loaded.target_cells, (std::deque<std::int32_t>{-1, 40}));
    EXPECT_EQ(loaded.used_skills, (std::set<std::int32_t>{0x10000001, 0x10000002}));
    ASSERT_TRUE(loaded.range_engine);
    EXPECT_EQ(loaded.range_engine->value(), 99u) << "the range engine is not stirred";
}

}  // namespace
