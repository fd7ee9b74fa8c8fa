// The battle's and camp's plain Lua functions that the game data serves:
// defaults of missing arguments, several results and tables.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/nodes/menu_stack.h"
#include "core/process.h"
#include "data/tests/data_test_support.h"
#include "data/tests/item_test_support.h"
#include "script/api/script_api.h"
#include "script/api/tests/data_api_fixture.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"
#include "ui/menu_widget.h"

namespace {

// The slime's id is the lower one and its record comes first in the table. The tests lean on that:
// lists are given with the fox first and expected back with the slime first.
constexpr std::int32_t kSlime = 0x01000101;
constexpr std::int32_t kFox = 0x01000102;

class BattleFunctionsApiTest : public script_testing::DataApiFixture {
protected:
    void SetUp() override {
        DataApiFixture::SetUp();
        // Only these two ids have a unit record, so a number such as 7 is an id without one.
        AddFile("data\\btUnit.dat", data_test::Fld1(76, item_test::Unit(kSlime, 1).bytes() +
                                                            item_test::Unit(kFox, 1).bytes()));
        // Registered on the Lua state of this test, so the base set-up that provides L() has to
        // run first.
        battle_functions().register_functions(L());
    }
};

TEST_F(BattleFunctionsApiTest, FunctionsGiveTheirResultsAndDefaults) {
    const std::string slime = std::to_string(kSlime);
    const std::string fox = std::to_string(kFox);
    // The chunk runs first and leaves its results in Lua globals. The expression then turns them
    // into one text, which is compared with the value. An empty chunk means that the expression
    // makes the call itself.
    struct Case {
        std::string chunk;
        std::string expression;
        std::string value;
    };
    // The cases share one Lua state and one list of valets, so their order counts. The fox is
    // added, then the slime, then the slime again, which gives its id but false because it is
    // already there. After that, the list without a filter is "slime,fox", the fox as filter
    // leaves one entry, and 9 leaves none, hence the fox's id followed by "0".
    const Case cases[] = {
        {"a, b = BTL_GetZakoLevel('x', {})", "a .. ',' .. b", "0,0"},
        {"a, b = _BTL_GetDungeonReminiscences()", "a .. ',' .. b", "0,0"},
        {"t = _BTL_GetReminiscenceNumbers(1)", "type(t) .. #t", "table0"},
        {"", "select('#', BTL_ResetDisableZako(1)) .. select('#', BTL_GetCannotImportItems())",
         "00"},
        {"", "#BTL_GetValets()", "0"},
        {"a, b = BTL_AddValet(0)", "a .. tostring(b)", "0false"},
        {"a, b = BTL_AddValet('x')", "a .. tostring(b)", "0false"},
        {"a, b = BTL_AddValet(7)", "a .. tostring(b)", "0false"},  // no master record
        {"a, b = BTL_AddValet(" + fox + ")", "a .. tostring(b)", fox + "true"},
        {"a, b = BTL_AddValet(" + slime + ")", "a .. tostring(b)", slime + "true"},
        {"a, b = BTL_AddValet(" + slime + ")", "a .. tostring(b)", slime + "false"},
        {"", "table.concat(BTL_GetValets(nil), ',')", slime + "," + fox},
        {"", "table.concat(BTL_GetValets(" + fox + "), ',') .. #BTL_GetValets(9)", fox + "0"},
        {"", "table.concat({BTL_TryAddValetYourikiRank(0)}, ',')", "0,0,0,0"},
        {"", "table.concat({BTL_TrySetValetYourikiRank()}, ',')", "0,0,0,0"},
        {"", "#BTL_GetBuildUpCost() .. #BTL_GetBuildUpCost(9, true)", "00"},
    };
    // A chunk that fails to run ends the test, since later cases build on what it did. A wrong
    // value is reported and the loop goes on.
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
}

// An optional integer that is given but no number raises Lua's own argument
// error.
TEST_F(BattleFunctionsApiTest, AnOptionalArgumentOfTheWrongTypeIsAnError) {
    for (const char* call :
         {"BTL_GetValets('x')", "BTL_GetBuildUpCost(true)", "BTL_TrySetValetYourikiRank(1, {})",
          "BTL_TryAddValetYourikiRank({})"}) {
        // The two parts of the message are looked for separately because the argument's number
        // differs: BTL_TrySetValetYourikiRank(1, {}) is wrong in its second argument, the others
        // in their first.
        const std::string error = ErrorOf(call);
        EXPECT_NE(error.find("bad argument #"), std::string::npos) << call << ": " << error;
        EXPECT_NE(error.find("number expected"), std::string::npos) << call << ": " << error;
    }
}

// The camp opener: the facility each kind opens and the ware lists of the
// shops. The camp proper has no menus yet, so every camp opened here ends in
// its first draw; the test drops it at once.
class DatCampTest : public BattleFunctionsApiTest {
protected:
    void SetUp() override {
        BattleFunctionsApiTest::SetUp();
        // Copied before any camp is opened, so that TearDown can put back the options as they
        // were.
        options_ = vessik::widget::menu::options();
        // The same path as in the base set-up, now with a third record for the herb, the ware of
        // the exchange shop.
        AddFile("data\\btUnit.dat", data_test::Fld1(76, item_test::Unit(kSlime, 1).bytes() +
                                                            item_test::Unit(kFox, 1).bytes() +
                                                            item_test::Unit(kHerb, 6).bytes()));
        // One exchange record of 20 bytes: 1001 at offset 0 and the herb's id at offset 4. This is
        // how _DAT_Camp(6, 1001) comes to a shop with the herb as its ware.
        AddFile("data\\btExchange.dat",
                data_test::Fld1(20, data_test::Record(20).I32(0, 1001).I32(4, kHerb).bytes()));
    }
    // Undoes the set-up in reverse: the camp goes first, while the fixture it was opened from
    // still stands, and the base tear-down comes last.
    void TearDown() override {
        vessik::camp::drop_camp_body();
        vessik::widget::menu::options() = options_;
        reset_script_variables_for_testing();
        BattleFunctionsApiTest::TearDown();
    }
    // The running camp's facility, or null.
    static vessik::camp::facilitator_t* Facility() {
        vessik::camp::system_t* system = vessik::camp::running_system();
        return system != nullptr ? system->facility_raw : nullptr;
    }
    // The list is empty without a camp, for a facility that is no shop and for a shop without
    // wares, so a caller has to check the facility's type as well.
    static std::vector<std::int32_t> Wares() {
        std::vector<std::int32_t> ids;
        // A dynamic_cast of a null pointer gives null, so a missing camp needs no check of its
        // own.
        if (auto* shop = dynamic_cast<vessik::camp::shop_t*>(Facility()))
            for (const auto& ware : shop->wares) ids.push_back(ware.id());
        return ids;
    }

    static constexpr std::int32_t kHerb = 0x21000010;
    vessik::widget::menu::options_t options_;
};

TEST_F(DatCampTest, EachKindOpensItsFacility) {
    const std::string slime = std::to_string(kSlime);
    const std::string fox = std::to_string(kFox);
    // `opened` is the answer the script gets, while `facility` is the exact class expected behind
    // it. `barn` is compared for a barn only.
    struct Case {
        std::string call;
        bool opened;
        const std::type_info* facility;  // null: nothing opened
        std::vector<std::int32_t> wares;
        std::string barn;
    };
    // Kinds 1 to 7 open something; 0, 8 and a missing kind are refused. In the list {fox, 'x',
    // slime} the text is skipped and the wares come back as slime, fox. A barn takes a text or a
    // number as its background name, so 12 becomes "12", while a table leaves the name empty.
    const Case cases[] = {
        {"_DAT_Camp()", false, nullptr, {}, ""},
        {"_DAT_Camp(0)", false, nullptr, {}, ""},
        {"_DAT_Camp(8)", false, nullptr, {}, ""},
        {"_DAT_Camp(1, 'ignored')", true, &typeid(vessik::camp::camp_t), {}, ""},
        {"_DAT_Camp(2, {" + fox + ", 'x', " + slime + "})",
         true,
         &typeid(vessik::camp::shop_t),
         {kSlime, kFox},
         ""},
        {"_DAT_Camp(2, " + fox + ")", true, &typeid(vessik::camp::shop_t), {kFox}, ""},
        {"_DAT_Camp(2)", true, &typeid(vessik::camp::shop_t), {}, ""},
        {"_DAT_Camp(3)", true, &typeid(vessik::camp::refinery_t), {}, ""},
        {"_DAT_Camp(4)", true, &typeid(vessik::camp::storage_t), {}, ""},
        {"_DAT_Camp(5)", true, &typeid(vessik::camp::delivery_t), {}, ""},
        {"_DAT_Camp(6, 1001)", true, &typeid(vessik::camp::shop_t), {kHerb}, ""},
        {"_DAT_Camp(7)", true, &typeid(vessik::camp::barn_t), {}, ""},
        {"_DAT_Camp(7, {})", true, &typeid(vessik::camp::barn_t), {}, ""},
        {"_DAT_Camp(7, 'meadow')", true, &typeid(vessik::camp::barn_t), {}, "meadow"},
        {"_DAT_Camp(7, 12)", true, &typeid(vessik::camp::barn_t), {}, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Evaluating the text makes the call, so the camp is opened here and the lines below look
        // at what it left running.
        EXPECT_EQ(Eval("tostring(" + c.call + ")"), c.opened ? "true" : "false");
        vessik::camp::facilitator_t* facility = Facility();
        // Has to be fatal: the lines below dereference both pointers once the facility is known to
        // be there.
        ASSERT_EQ(facility != nullptr, c.facility != nullptr);
        if (facility == nullptr) continue;
        // typeid of the dereferenced object gives its dynamic type, so a class derived from the
        // expected one would fail here, though a dynamic_cast would accept it.
        EXPECT_TRUE(typeid(*facility) == *c.facility) << typeid(*facility).name();
        EXPECT_EQ(Wares(), c.wares);
        if (auto* barn = dynamic_cast<vessik::camp::barn_t*>(facility)) {
            EXPECT_EQ(barn->background_name, c.barn);
        }
        // Dropped before the next case, or Facility() could still show this camp when the next
        // kind is refused.
        vessik::camp::drop_camp_body();
    }
}

// How the camp's end sets "Result" is the camp's own test (closing its command
// menu); here the script's side: the camp opened by the script stays with its
// menu and leaves "Result" alone while it runs.
TEST_F(DatCampTest, TheCampProperStaysOpenAndLeavesResultWhileItRuns) {
    // -1 serves as a marker: if the running camp wrote "Result", the check after the draw would no
    // longer find it.
    ASSERT_TRUE(Run("SetVar('Result', -1); opened = _DAT_Camp(1)"));
    EXPECT_EQ(Eval("tostring(opened)"), "true");
    DrawProcessList();
    EXPECT_EQ(FindProcess("Camp"), 1u) << "the camp stays with its command menu";
    ASSERT_NE(vessik::camp::newest_camp_menu(), nullptr);
    EXPECT_EQ(Eval("GetVar('Result')"), "-1");
    vessik::camp::drop_camp_body();
}

TEST_F(DatCampTest, AKindOfTheWrongTypeIsAnArgumentError) {
    // The text cannot be read as a number, so the call raises an error instead of answering false
    // as it does for 0 or 8. No camp process may be left behind by it.
    const std::string error = ErrorOf("_DAT_Camp('camp')");
    EXPECT_NE(error.find("bad argument #1"), std::string::npos) << error;
    EXPECT_EQ(FindProcess("Camp"), 0u);
}

}  // namespace
