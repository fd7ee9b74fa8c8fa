#include "camp/menus/command_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/core/scenario_links.h"
#include "camp/facilities/opening.h"
#include "camp/io/camp_io.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/camp_fixture.h"
#include "core/pre_shared.h"
#include "data/records/text_table.h"
#include "data/tests/fake_io.h"
#include "script/script_variables.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::command_menu_t;

constexpr std::uint32_t W = command_menu_t::kWhite;
constexpr std::uint32_t Y = command_menu_t::kYellow;
constexpr std::uint32_t G = command_menu_t::kGrey;

// A command as listed or shown: code, enabled, colour.
using row_t = std::tuple<std::int32_t, bool, std::uint32_t>;

class flags_t final : public camp::scenario_links_i {
public:
    // Flag 0 reads load, and any other number reads save. Both start false, so a test begins with
    // both flags clear.
    bool system_flag(int flag) override { return flag == 0 ? load : save; }
    void reset_wheel_reference() override {}
    bool load = false;
    bool save = false;
};

class CommandMenuTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        camp::set_scenario_links(&flags_);
    }
    void TearDown() override {
        // The links hold a plain pointer to the fixture's own member, so it is withdrawn before
        // the base teardown and before flags_ is destroyed.
        camp::set_scenario_links(nullptr);
        CampTest::TearDown();
    }

    // Rows come back as the facility reports them, before a menu exists. A disabled command still
    // has its positive code and its own colour here, such as {39, false, W}.
    static std::vector<row_t> Listed(camp::command_facilitator_t& facility, camp::io_t& io) {
        std::vector<row_t> rows;
        for (const auto& row : facility.list_commands(io))
            rows.emplace_back(row.code, row.enabled, row.colour);
        return rows;
    }
    // The rows the open command menu shows: signed payload and colour.
    static std::vector<std::pair<std::int64_t, std::uint32_t>> Shown(camp::menu_node_t& menu) {
        std::vector<std::pair<std::int64_t, std::uint32_t>> rows;
        // Returning true asks for the next row, so the whole list is collected.
        menu.menu->for_each_row([&](const any::CAny* value, auto& item, auto*) {
            rows.emplace_back(value->AsInt64(), item.colours[0]);
            return true;
        });
        return rows;
    }
    static std::shared_ptr<camp::menu_node_t> Menu() { return camp::newest_camp_menu(); }
    // Decides the row whose payload is given, as the widget would.
    static void Decide(camp::menu_node_t& menu, std::int64_t payload) {
        // The payload is a local that the menu sees through a pointer, valid for the length of
        // this call.
        const any::CAny value = any::CAny::Int64(payload);
        menu.decide(nullptr, &value, inputter::state_t{}, false);
    }

    flags_t flags_;
};

TEST_F(CommandMenuTest, EachFacilityListsItsCommandsInOrder) {
    camp::camp_io_t camp_io;
    struct case_t {
        const char* name;
        // The base pointer lets camps, shops and the other facilities share one table and one
        // comparison loop.
        std::shared_ptr<camp::command_facilitator_t> facility;
        std::vector<row_t> rows;
    };
    // Order is part of the expectation, since the vectors are compared element by element. Each
    // facility here ends with 41, even shop kind 3, which has nothing of its own to offer.
    const std::vector<case_t> cases = {
        {"camp, no flags",
         camp::make_camp(0),
         {{33, true, W}, {67, true, W}, {39, false, W}, {38, false, W}, {41, true, W}}},
        {"shop kind 0",
         std::make_shared<camp::shop_t>(0),
         {{43, true, Y}, {44, true, Y}, {34, true, W}, {41, true, W}}},
        {"exchange",
         std::make_shared<camp::shop_t>(2),
         {{51, true, Y}, {34, true, W}, {41, true, W}}},
        {"shop kind 3", std::make_shared<camp::shop_t>(3), {{34, true, W}, {41, true, W}}},
        {"refinery",
         std::make_shared<camp::refinery_t>(),
         {{42, true, Y}, {44, true, Y}, {34, true, W}, {41, true, W}}},
        {"storage",
         std::make_shared<camp::storage_t>(),
         {{45, true, Y}, {46, true, Y}, {34, true, W}, {41, true, W}}},
        {"delivery",
         std::make_shared<camp::delivery_t>(),
         {{47, true, Y}, {34, true, W}, {41, true, W}}},
        {"barn",
         std::make_shared<camp::barn_t>(""),
         {{52, true, Y}, {54, true, Y}, {59, true, Y}, {73, true, W}, {41, true, W}}},
    };
    for (const case_t& c : cases) EXPECT_EQ(Listed(*c.facility, camp_io), c.rows) << c.name;

    // Setting both flags enables 39 and 38 and changes nothing else: the codes, their order and
    // their colours stay as in the first case.
    flags_.load = flags_.save = true;
    EXPECT_EQ(Listed(*camp::make_camp(0), camp_io),
              (std::vector<row_t>{
                  {33, true, W}, {67, true, W}, {39, true, W}, {38, true, W}, {41, true, W}}));
}

TEST_F(CommandMenuTest, InsideABattleTheCampListsTheBattleCommandsOverTheFloorLists) {
    data_testing::fake_io_t battle;
    auto camp = camp::make_camp(1);
    EXPECT_EQ(Listed(*camp, battle), (std::vector<row_t>{{33, true, W},
                                                         {35, false, W},
                                                         {36, true, W},
                                                         {37, true, W},
                                                         {58, true, W},
                                                         {67, true, W},
                                                         {40, true, W},
                                                         {41, true, W}}))
        << "nothing around the player; system flag 1 clear: leave the dungeon";
    EXPECT_EQ(camp->floor_lists(), nullptr);

    flags_.save = true;
    // With save set, 39 takes the place of 40 in the seventh position. Under these two answers 39
    // is listed but disabled, and 37 and 58 become disabled as well.
    battle.answers = {{"battle_flag_a", 1}, {"battle_flag_b", 0}};
    EXPECT_EQ(Listed(*camp, battle), (std::vector<row_t>{{33, true, W},
                                                         {35, false, W},
                                                         {36, true, W},
                                                         {37, false, W},
                                                         {58, false, W},
                                                         {67, true, W},
                                                         {39, false, W},
                                                         {41, true, W}}));
}

TEST_F(CommandMenuTest, TheCampsMenuShowsDisabledRowsGreyAndExplainsThemOnDecide) {
    auto facility = camp::make_camp(0);
    ASSERT_TRUE(camp::open_camp(facility));
    auto menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->is_command_menu());
    // The menu turns a disabled command into a negative payload and paints it grey: {39, false, W}
    // from the facility becomes {-39, G}. The sign is how a later decision recognises the row as
    // disabled.
    EXPECT_EQ(Shown(*menu), (std::vector<std::pair<std::int64_t, std::uint32_t>>{
                                {33, W}, {67, W}, {-39, G}, {-38, G}, {41, W}}));

    sounds_.clear();
    // Deciding -39 looks up the explanation under the positive code, variant 3 of text 39, and
    // leaves the menu open.
    Decide(*menu, -39);
    Decide(*menu, -38);
    EXPECT_EQ(boxes_.notices,
              (std::vector<std::string>{data::text_table().get_variant(0, 39, 3).c_str(),
                                        data::text_table().get_variant(0, 38, 3).c_str()}));
    EXPECT_EQ(sounds_, (std::vector<std::string>{"se003", "se003"})) << "each grey row buzzes";
    Decide(*menu, 33);
    // The count is still the 2 from the grey rows, so deciding 33 added no notice.
    EXPECT_EQ(boxes_.notices.size(), 2u) << "a screen that cannot open only buzzes";
    EXPECT_FALSE(menu->closing);
}

TEST_F(CommandMenuTest, CloseEndsTheCampAndTheScriptReadsResultZero) {
    // Starting from -1 proves that closing wrote the 0, rather than finding it there already.
    SetScriptVar("Result", -1);
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    // Menu() yields a temporary shared pointer that is gone after this statement. Holding it in a
    // variable would keep the node alive into the frame in which the camp should end.
    Decide(*Menu(), command_menu_t::kClose);
    Frame();
    EXPECT_TRUE(ProcessList().empty()) << "the last node closed: the camp ended in its draw";
    EXPECT_EQ(GetScriptVar("Result"), 0);
}

TEST_F(CommandMenuTest, ClosingAStorageVisitLeavesResultAsItWas) {
    // The 5 is a value that closing a camp would overwrite with 0, so it shows that a storage
    // visit does not write Result.
    SetScriptVar("Result", 5);
    ASSERT_TRUE(camp::open_camp(std::make_shared<camp::storage_t>()));
    Decide(*Menu(), command_menu_t::kClose);
    Frame();
    EXPECT_TRUE(ProcessList().empty());
    EXPECT_EQ(GetScriptVar("Result"), 5);
}

TEST_F(CommandMenuTest, SaveAndLoadOfTheScriptsCampCloseTheCampWithTheirRequest) {
    for (const auto& [code, request] :
         {std::pair{command_menu_t::kSave, 1}, std::pair{command_menu_t::kLoad, 2}}) {
        // Both flags are set so that the rows carry positive payloads; a disabled command would
        // only explain itself. In the second pass Result still holds 1 from the first, so reading
        // 2 proves a new write.
        flags_.load = flags_.save = true;
        ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
        Decide(*Menu(), code);
        Frame();
        EXPECT_TRUE(ProcessList().empty()) << code;
        EXPECT_EQ(GetScriptVar("Result"), request) << code;
    }
}

TEST_F(CommandMenuTest, LeavingTheDungeonAsksFirstAndYesRunsTheLeaveSequence) {
    auto io = std::make_shared<data_testing::fake_io_t>();
    // The call returns a non-owning handle. That it has not expired shows something else now owns
    // the facility.
    ASSERT_FALSE(camp::make_shortcut_facility(io, 1, 0).expired());
    auto menu = Menu();
    ASSERT_NE(menu, nullptr);
    // The facility lists 40 and then 41 in a battle, but the menu turns 41 into its button, which
    // leaves the dungeon command as the last row.
    std::vector<std::pair<std::int64_t, std::uint32_t>> shown = Shown(*menu);
    EXPECT_EQ(shown.back().first, command_menu_t::kLeaveDungeon)
        << "inside a battle close is the menu's button, not a row";

    Decide(*menu, command_menu_t::kLeaveDungeon);
    ASSERT_EQ(boxes_.questions.size(), 1u);
    EXPECT_EQ(boxes_.questions[0], data::text_table().get(0, 30).c_str());
    EXPECT_EQ(boxes_.question_second[0], data::text_table().get(0, 31).c_str());
    // The same recorded question is answered twice. No must leave no notice, so the single notice
    // after yes can only come from the second answer.
    boxes_.Answer(false);
    EXPECT_TRUE(boxes_.notices.empty()) << "no: nothing happens";
    boxes_.Answer(true);
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{data::text_table().get(0, 32).c_str()});
}

}  // namespace
}  // namespace camp_testing
