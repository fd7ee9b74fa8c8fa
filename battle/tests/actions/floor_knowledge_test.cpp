// Detection, jamming, forgetting and removal: the detection flags and their
// timed entries, the flag names and their joining text, the traps revealed
// and hidden again, and which floor objects a removal takes.
#include "battle/actions/floor_knowledge.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/hit_test_support.h"
#include "data/save/data_store.h"

namespace {

namespace act = vessik::battle::act;
namespace battle = vessik::battle;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

// The value of a parameter that is not set. As a detection's sight value it leaves the floor's
// present sight alone, which is why Row() uses it as the default.
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);
// Floor object records: by kind; a zone (kind 5, subtype 5); a trap that
// hides again (flags71 bit 0).
constexpr std::int32_t kKind3 = 2003, kKind4 = 2004, kKind7 = 2007, kKind12 = 2012, kKind13 = 2013,
                       kZone = 2005, kHidingTrap = 2104, kPlainTrap = 2204;

// Each use gets a new act_, while the floor state in system_ carries over. Suborders and lines
// therefore belong to the latest use only, but flags, entries and sight add up within a test
// unless it resets them.
class FloorKnowledgeTest : public battle_test::HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        // The fixture's player (10) and foe (300) with the floor objects.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 2003\nkind 3\n"
            "record\nid 2004\nkind 4\n"
            "record\nid 2007\nkind 7\n"
            "record\nid 2012\nkind 12\n"
            "record\nid 2013\nkind 13\n"
            "record\nid 2005\nkind 5\nsubtype 5\n"
            "record\nid 2104\nkind 4\nflags71 1\n"
            "record\nid 2204\nkind 4\n");
        Texts(R"({"2": {"7": "The map is clear", "284": "Sensed: <str>", "289": "%s, %s",
                        "290": "A", "291": "B", "292": "C", "293": "D", "294": "E", "295": "F",
                        "112": "Forgotten", "113": "The map fades", "931": "Gone"}})");
        // Open cells run from x 1 to 5 and y 1 to 2. The foe stands on (2, 1) and the player on
        // (4, 1), positions that the zone and trap tests rely on.
        system_ = &Floor({"#######", "#11111#", "#11111#", "#######"});
        foe_ = Foe(*system_, 2, 1);
        player_ = Player(*system_, 4, 1);
        // The dungeon record is global and outlives the fixture's floor, so the word that tests
        // overwrite is put back in TearDown.
        saved_floor_value_ = data::dungeon_instance().get().floor_value;
    }
    void TearDown() override {
        data::dungeon_instance().change().floor_value = saved_floor_value_;
        // The action was built on system_, so it and the use context are released before the base
        // class tears the battle down.
        act_.reset();
        use_.reset();
        HitTest::TearDown();
    }

    // Builds a raw 88-byte effect record: the kind at byte 28, then three parameters from byte 32.
    // The rest stays zero, because emplace_back() value-initializes the array.
    info::skillinf_t Row(std::int32_t kind, std::int32_t p1, std::int32_t p2 = 0,
                         std::int32_t p3 = kUnset) {
        auto& row = rows_.emplace_back();
        const std::array<std::int32_t, 3> ints{p1, p2, p3};
        std::memcpy(&row[28], &kind, 4);
        std::memcpy(&row[32], ints.data(), 12);
        return info::skillinf_t(row.data());
    }
    // Makes a trap object whatever the record's kind, since the removal tests care only for the
    // record and the cell. The hidden argument ends up in ext, which detection clears and
    // forgetting sets.
    std::shared_ptr<unit::ltrap_t> Object(std::int32_t record, int x, int y, bool hidden = false) {
        unit::object_args_t args{system_,
                                 unit::next_object_id(system_->serial_counter),
                                 info::find_unitinf(record),
                                 nullptr,
                                 {x, y}};
        auto object = std::make_shared<unit::ltrap_t>(args, 0, hidden, 1);
        system_->lowers.add(object);
        return object;
    }
    template <typename Action>
    std::unique_ptr<Action> Make(const std::shared_ptr<unit::unit_t>& by,
                                 const info::skillinf_t& effect) {
        // Replaces the previous action, and the returned object is built on a raw pointer to the
        // new one. Use it only until the next Make().
        act_ = std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*by, false, false), false);
        return std::make_unique<Action>(act_.get(), &Target(by), &identified_, use_.get(), effect,
                                        info::skillinf_t{});
    }
    // The effect object dies with the statement, but act_ remains, so a test can read voices,
    // lines and suborders afterwards, even when the use was refused. The target list is empty
    // because these effects work on the floor.
    template <typename Action>
    bool Run(const std::shared_ptr<unit::unit_t>& by, const info::skillinf_t& effect) {
        logic::target_list_t targets;
        return Make<Action>(by, effect)->global_before_compute(targets);
    }
    template <typename Suborder>
    std::vector<const Suborder*> Suborders() const {
        return battle_test::SubOrdersOf<Suborder>(*act_);
    }
    // N picks the log variant: detection, jamming and forgetting are read with 4, removal with 5.
    template <int N>
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto* line : Suborders<act::show_log_t<N>>())
            lines.emplace_back(line->text.c_str());
        return lines;
    }
    // A set, so comparisons don't depend on the order in which the floor stores its objects.
    std::set<std::uint32_t> ObjectIds() const {
        std::set<std::uint32_t> ids;
        for (const auto& entry : system_->lowers.entries()) ids.insert(entry.second->id());
        return ids;
    }

    battle::floor_state_t& floor() { return system_->floor_state; }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<unit::unit_t> foe_;
    std::shared_ptr<unit::unit_t> player_;
    // Null unless a test fills it, which must happen before Run(), since Make() passes the pointer
    // on at that moment.
    std::unique_ptr<battle::use_context_t> use_;
    std::unique_ptr<act::action_t> act_;
    std::uint32_t saved_floor_value_ = 0;

private:
    // A deque leaves its elements in place when it grows at the end, so the pointers given to
    // earlier rows stay valid. A vector could move them.
    std::deque<std::array<std::uint8_t, 88>> rows_;
};

TEST_F(FloorKnowledgeTest, PermanentDetectionSetsTheBaseWordAndTimedDetectionAddsAnEntry) {
    data::dungeon_instance().change().floor_value = 0x101;
    // A duration of 0x7FFFFFFF means permanent, so the flag goes into words[2], the base word, and
    // no timed entry is made.
    ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x04, 0x7FFFFFFF)));
    EXPECT_EQ(floor().words[2], 0x04u);
    EXPECT_TRUE(floor().entries.empty());
    EXPECT_EQ(Lines<4>(), std::vector<std::string>{"Sensed: B"});

    // With 3 as its duration the detection is stored as the entry {3, 0x22} and the base word
    // keeps 0x04. words[0] is the union that counts in play: 0x04 | 0x22 = 0x26.
    ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x22, 3)));
    EXPECT_EQ(floor().words[2], 0x04u);
    ASSERT_EQ(floor().entries.size(), 1u);
    EXPECT_EQ(floor().entries[0], (std::pair<std::int32_t, std::uint32_t>{3, 0x22}));
    EXPECT_EQ(floor().words[0] & 0x26u, 0x26u);
    const auto markers = Suborders<act::update_marker_t>();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(markers[0]->set_mode);
    EXPECT_EQ(markers[0]->mode, static_cast<std::int32_t>(floor().words[0]));
    EXPECT_TRUE(markers[0]->refresh_flag) << "bit 8: the floor map revealed";

    // 0x03 also holds 0x02, which has the name A, yet only the map's text is expected: bit 0
    // replaces the list of names.
    ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x03, 0x7FFFFFFF)));
    EXPECT_EQ(Lines<4>(), std::vector<std::string>{"The map is clear"}) << "bit 0 names no flag";
}

// A detection's sight value widens the player's sight at once (its cached
// radius is dropped) and notes the user as changed; 0x80000000 keeps the
// value, and forgetting the map takes it away.
TEST_F(FloorKnowledgeTest, TheSightValueWidensThePlayersSightUntilTheMapIsForgotten) {
    // Besides checking the starting radius, this call fills the cache. Without it, the later 5
    // wouldn't show that the cached radius was dropped.
    ASSERT_EQ(player_->sight_radius(), (unit::sight_t{2, false}));
    system_->added_units.clear();
    ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x04, 3, 5)));
    EXPECT_EQ(floor().sight, 5);
    EXPECT_EQ(player_->sight_radius(), (unit::sight_t{5, false}));
    ASSERT_EQ(system_->added_units.size(), 1u);
    EXPECT_EQ(system_->added_units[0].lock(), player_);

    system_->added_units.clear();
    // The unset value must leave the sight at 5. Only then is the following 5 an unchanged value
    // that notes nobody; had it been reset, the next use would count as a change.
    ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x04, 3, kUnset)));
    ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x04, 3, 5)));
    EXPECT_EQ(floor().sight, 5);
    EXPECT_TRUE(system_->added_units.empty()) << "an unchanged value notes nobody";

    ASSERT_TRUE(Run<logic::forget_map_t>(player_, Row(27, 0)));
    EXPECT_EQ(floor().sight, 0);
    EXPECT_EQ(player_->sight_radius(), (unit::sight_t{2, false}));
}

TEST_F(FloorKnowledgeTest, DetectingTrapsRevealsTheHiddenOnesInOrderTheFirstWithItsSound) {
    // Already visible, so it must not appear among the ignited actors: three traps, two suborders.
    const auto shown = Object(kPlainTrap, 1, 2);
    const auto first = Object(kPlainTrap, 2, 2, /*hidden=*/true);
    const auto second = Object(kHidingTrap, 3, 2, /*hidden=*/true);
    ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x08, 5)));
    EXPECT_FALSE(first->ext);
    EXPECT_FALSE(second->ext);
    const auto ignites = Suborders<act::ignite_actor_t>();
    ASSERT_EQ(ignites.size(), 2u);
    EXPECT_EQ(ignites[0]->unit, first->id());
    // Only the first revealed trap carries the sound, so one use plays it once however many traps
    // appear.
    EXPECT_TRUE(ignites[0]->fade_in && ignites[0]->with_sound);
    EXPECT_EQ(ignites[1]->unit, second->id());
    EXPECT_TRUE(ignites[1]->fade_in && !ignites[1]->with_sound);
}

TEST_F(FloorKnowledgeTest, FlagNamesFollowTheirOrderAndTheJoiningTextTakesOnlyTwoNames) {
    // Bits 1 to 6 have the names A to F, but D (0x10) is given only when C (0x08) is absent. So
    // 0x18 reads "C", 0x10 alone reads "D", and 0x7E lists all but D.
    for (const auto& [flags, names] : {
             std::pair<std::uint32_t, const char*>{0x18, "C"},
             {0x10, "D"},
             {0x7E, "A, B, C, E, F"},
         }) {
        EXPECT_STREQ(logic::detector_t::flags_text(flags).c_str(), names) << flags;
    }
    // A joining text with further conversions: they are copied, never read.
    Texts(R"({"2": {"289": "%s%n%d%s%s", "290": "A", "291": "B", "294": "E"}})");
    // The first two %s take the names and the rest is copied: A, "%n%d", B, "%s".
    EXPECT_STREQ(logic::detector_t::flags_text(0x06).c_str(), "A%n%dB%s");
    // Names are joined from the left: the result for A and B becomes the first name of the next
    // join with E. The %s already inside it is not filled, so names and texts are never taken for
    // a format.
    EXPECT_STREQ(logic::detector_t::flags_text(0x26).c_str(), "A%n%dB%s%n%dE%s");
    Texts(R"({"2": {"290": "A", "291": "B"}})");
    EXPECT_STREQ(logic::detector_t::flags_text(0x06).c_str(), "") << "no joining text";
}

TEST_F(FloorKnowledgeTest, JammingTakesFlagsEverywhereAndDropsTheEntriesItEmpties) {
    floor().words[2] = 0x0C;
    floor().entries = {{3, 0x04}, {5, 0x14}, {2, 0x20}};
    // Words and entries were written directly, so the union in words[0] must be rebuilt by hand
    // before the use.
    floor().refresh_flags();
    ASSERT_TRUE(Run<logic::jamming_t>(player_, Row(67, 0x04)));
    EXPECT_EQ(floor().words[2], 0x08u);
    // The entry {3, 0x04} loses its only flag and goes, {5, 0x14} keeps 0x10 with its duration,
    // and {2, 0x20} is untouched. With 0x08 left in the base word the union is 0x38.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> left{{5, 0x10}, {2, 0x20}};
    EXPECT_EQ(floor().entries, left);
    EXPECT_EQ(floor().words[0] & 0x3Cu, 0x38u);
    EXPECT_EQ(Suborders<act::update_marker_t>().size(), 1u);
    EXPECT_TRUE(Lines<4>().empty());
}

TEST_F(FloorKnowledgeTest, TheMarkerRefreshIsForcedByTheRevealedMapBitOfTheExpeditionsCopy) {
    // The copy's low byte holds the floor's turn-end flags (an easy floor
    // keeps 1 HP with bit 2, caps losses with bit 4); only bit 8 forces.
    const struct {
        // 0x0FF sets every low bit and still must not force a refresh, while 0x100 alone does.
        // This catches a test of the whole word for non-zero.
        std::uint32_t floor_value;
        bool forced;
    } cases[] = {{0x001, false}, {0x0FF, false}, {0x100, true}, {0x1FF, true}};
    for (const auto& c : cases) {
        data::dungeon_instance().change().floor_value = c.floor_value;
        // Takes back the permanent flag of the previous case, so each use detects it anew.
        floor().words[2] = 0;
        ASSERT_TRUE(Run<logic::detector_t>(player_, Row(16, 0x04, 0x7FFFFFFF)));
        const auto markers = Suborders<act::update_marker_t>();
        ASSERT_EQ(markers.size(), 1u) << c.floor_value;
        EXPECT_EQ(markers[0]->refresh_flag, c.forced) << c.floor_value;
    }
}

TEST_F(FloorKnowledgeTest, ForgettingKeepsBits6And7AndAnotherWordsRevealSilencesTheFade) {
    data::dungeon_instance().change().floor_value = 0x11F;
    struct case_t {
        std::uint32_t difficulty_word;  // word 1
        std::vector<std::string> lines;
    };
    // Word 1 is outside the reach of forgetting. If its bit 0 still reveals the map, the union
    // keeps that bit, the map doesn't fade and its line is left out.
    const case_t cases[] = {{0x00, {"Forgotten", "The map fades"}}, {0x01, {"Forgotten"}}};
    for (const case_t& c : cases) {
        floor().words[1] = c.difficulty_word;
        // 0xC9 is 0x80, 0x40, 0x08 and 0x01. Forgetting drops the last two, and the timed entry
        // with them, leaving 0xC0.
        floor().words[2] = 0xC9;
        floor().entries = {{4, 0x02}};
        floor().refresh_flags();
        ASSERT_TRUE(Run<logic::forget_map_t>(player_, Row(27, 0)));
        EXPECT_EQ(floor().words[2], 0xC0u);
        EXPECT_TRUE(floor().entries.empty());
        EXPECT_EQ(floor().words[0], 0xC0u | c.difficulty_word);
        EXPECT_EQ(Lines<4>(), c.lines);
        // 0x11F loses bit 8 only. The value is set once before the loop, so the second pass checks
        // that an already cleared word stays as it is.
        EXPECT_EQ(data::dungeon_instance().get().floor_value, 0x01Fu)
            << "the map state goes, the turn-end flags stay";
    }
}

// Three visible traps separate the two conditions: one hides again but forced this use, one hides
// again and lies elsewhere, and one lacks the flag. Only the second may vanish.
TEST_F(FloorKnowledgeTest, ForgettingHidesTheHidingTrapsButTheOneThatForcedTheUse) {
    const auto under_user = Object(kHidingTrap, 4, 1);
    const auto elsewhere = Object(kHidingTrap, 1, 2);
    const auto plain = Object(kPlainTrap, 2, 2);
    use_ = std::make_unique<battle::use_context_t>(info::skillinf_t{}, 0, 0, std::weak_ptr<void>(),
                                                   /*caller_flag=*/true);
    // The trap is recognised by this very object, so the context must hold the same pointer that
    // the floor holds. It is set before Run() builds the action.
    use_->keep_a = under_user;
    ASSERT_TRUE(Run<logic::forget_map_t>(player_, Row(27, 0)));
    EXPECT_FALSE(under_user->ext);
    EXPECT_TRUE(elsewhere->ext);
    EXPECT_FALSE(plain->ext);
    const auto ignites = Suborders<act::ignite_actor_t>();
    ASSERT_EQ(ignites.size(), 1u);
    EXPECT_EQ(ignites[0]->unit, elsewhere->id());
    // Neither fade-in nor sound: the same suborder that reveals a trap is used here to take it out
    // of view.
    EXPECT_FALSE(ignites[0]->fade_in || ignites[0]->with_sound);
    const auto resets = Suborders<act::reset_marker_t>();
    ASSERT_EQ(resets.size(), 1u);
    // The marker reset names every object on the floor, not just the trap that was hidden.
    EXPECT_EQ(resets[0]->units, ObjectIds());
    EXPECT_EQ(act_->user.voices, std::vector<std::uint32_t>{13}) << "a forced party use";
}

TEST_F(FloorKnowledgeTest, ForgettingIsRefusedWhileForcingIsOnOrTheDifficultyForbidsIt) {
    floor().words[2] = 0x09;
    use_ = std::make_unique<battle::use_context_t>(info::skillinf_t{}, 0, 0, std::weak_ptr<void>(),
                                                   /*caller_flag=*/false);
    // Any object will do here: the refusal comes from keep_a being set while caller_flag is false.
    // The only traces left are the false result and voice 14; flags and suborders stay untouched.
    use_->keep_a = std::make_shared<int>(0);
    EXPECT_FALSE(Run<logic::forget_map_t>(player_, Row(27, 0)));
    EXPECT_EQ(act_->user.voices, std::vector<std::uint32_t>{14});
    EXPECT_EQ(floor().words[2], 0x09u);
    EXPECT_TRUE(act_->suborders.empty());
}

TEST_F(FloorKnowledgeTest, RemovalSparesKinds3And12AndObjectsOnZoneCells) {
    const auto kind3 = Object(kKind3, 1, 2);
    const auto kind12 = Object(kKind12, 2, 2);
    const auto kind13 = Object(kKind13, 3, 2);
    const auto kind4 = Object(kKind4, 5, 2);
    const auto kind7 = Object(kKind7, 5, 1);
    const auto zone = Object(kZone, 1, 1);
    const auto on_zone = Object(kKind13, 1, 1);
    // Bit 3 takes the objects of kind 4 and also those of kind 13, but not kind 7. The second
    // object of kind 13 would match too and survives only because it shares cell (1, 1) with the
    // zone.
    ASSERT_TRUE(Run<logic::remove_t>(player_, Row(19, 1 << 3, 931)));
    EXPECT_EQ(ObjectIds(), (std::set<std::uint32_t>{kind3->id(), kind12->id(), kind7->id(),
                                                    zone->id(), on_zone->id()}));
    const auto erased = Suborders<act::erase_actors_t>();
    ASSERT_EQ(erased.size(), 1u);
    // The erased ids are compared as a list, so their order counts: the object of kind 13 was made
    // first.
    EXPECT_EQ(erased[0]->units, (std::vector<std::uint32_t>{kind13->id(), kind4->id()}));
    EXPECT_EQ(Lines<5>(), std::vector<std::string>{"Gone"});
}

TEST_F(FloorKnowledgeTest, AUserInAZoneRemovesOnlyWhatLiesOnItsOwnCell) {
    const auto zone = Object(kZone, 4, 1);
    const auto under_user = Object(kKind13, 4, 1);
    const auto elsewhere = Object(kKind13, 2, 2);
    const std::uint32_t counter = system_->lowers.change_counter();
    // The zone lies on the player's own cell (4, 1), which turns the rule round: objects there go,
    // and the one at (2, 2) stays although its kind matches. A text id of 0 logs nothing.
    ASSERT_TRUE(Run<logic::remove_t>(player_, Row(19, 0x3F, 0)));
    EXPECT_EQ(ObjectIds(), (std::set<std::uint32_t>{elsewhere->id()}))
        << "the zone itself is of kind 5 and goes with bit 4";
    // Removal must move the change counter, or whoever compares it would miss that the objects are
    // gone.
    EXPECT_NE(system_->lowers.change_counter(), counter);
    EXPECT_TRUE(Lines<5>().empty());
}

TEST_F(FloorKnowledgeTest, RemovalHidesHitUnitsThatAreNeitherPartyNorBoss) {
    const auto boss = Foe(*system_, 3, 2, kEnemySide | 0x200);
    struct case_t {
        std::shared_ptr<unit::unit_t> unit;
        std::int32_t kinds, hit;
        bool hidden;
    };
    // The first case meets every condition: kind bit 0x02, hit result 2, and neither party nor
    // boss. Each later case breaks just one of them and must leave the unit shown.
    for (const case_t& c : {case_t{foe_, 0x02, 2, true},
                            {foe_, 0x00, 2, false},
                            {foe_, 0x02, 1, false},
                            {player_, 0x02, 2, false},
                            {boss, 0x02, 2, false}}) {
        // Calls apply() directly, because hiding is decided per hit unit and not in the floor
        // pass. A new action for each case lets the count of hide suborders start at zero.
        auto action = Make<logic::remove_t>(player_, Row(19, c.kinds));
        act::subject_t& subject = act_->subjects.emplace_back(*c.unit);
        subject.hit_result = c.hit;
        EXPECT_EQ(action->apply(subject, Target(c.unit)), c.hidden) << c.unit->id();
        EXPECT_EQ(Suborders<act::hide_actor_t>().size(), c.hidden ? 1u : 0u);
        if (c.hidden) {
            // A hidden unit's subject gives up its home cell too.
            EXPECT_EQ(act_->subjects.back().home.x0, act::kNoCell);
        }
    }
}

TEST_F(FloorKnowledgeTest, TheDetectorIsWorthUsingOnlyForAFlagTheBaseWordLacks) {
    floor().words[2] = 0x0C;
    // 0x08 is already in the base word 0x0C, so the verdict is 2, against using it. 0x18 adds the
    // missing 0x10 and gives 0.
    EXPECT_EQ(logic::detector_evaluate(*foe_, *player_, Row(16, 0x08), 0), 2);
    EXPECT_EQ(logic::detector_evaluate(*foe_, *player_, Row(16, 0x18), 0), 0);
    floor().entries = {{3, 0x10}};
    // After this the union holds 0x10 as well, yet the verdict stays 0: the evaluator must compare
    // with words[2] and not with words[0].
    floor().refresh_flags();
    EXPECT_EQ(logic::detector_evaluate(*foe_, *player_, Row(16, 0x18), 0), 0)
        << "a timed entry is no reason to skip";
}

}  // namespace
