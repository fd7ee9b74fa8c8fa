// Floor names and terrain values for scripts.
#include "battle/system/floor_queries.h"

#include <gtest/gtest.h>

#include "battle/tests/battle_test_support.h"
#include "data/save/script_vars.h"
#include "data/tests/text_document.h"

namespace {

namespace battle = vessik::battle;

// Floor names and terrain values are looked up by floor id, using a small text table and six
// floors that differ in one or two fields. SetUp writes the texts, floors and stages that the
// queries join: a floor's name id leads to a text, its flags to a format, and its stage name to a
// terrain. The long name also reads script variable 6, so a test sets that before it asks. The
// last test needs no tables and checks the formatter alone.
class FloorQueriesTest : public battle_test::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        WriteLoose(
            "data/btText.dat",
            data_test::TextDocument(R"({"0": {"123": "-%s-", "119": "%s %dF", "122": "%s B%dF"},
                                   "1": {"2000": "Cave", "2001": ""}})"));
        // Floors by their name flags; 1005's name id has variant bits.
        WriteRecords(
            "table btFloor\n"
            "record\nid 1001\nname_id 2000\n"
            "record\nid 1002\nname_id 2000\nname_flags 0x0100\n"
            "record\nid 1003\nname_id 2000\nname_flags 0x4100\n"
            "record\nid 1004\nname_id 2001\nname_flags 0x0100\n"
            "record\nid 1005\nname_id 0x00100000\nstage_name \"cave\"\n"
            "record\nid 1006\nname_id 0x2D000009\nstage_name \"cave\"\n");
        WriteRecords(
            "table btField\nrecord\nterrain 0x2D000001\n"
            "record\nterrain 0x2D000002\nname \"CAVE\\CAVE\"\n");
    }
};

TEST_F(FloorQueriesTest, TheNameFormatAppliesWithItsFlagAndNotWithTheNeverFlag) {
    // Flag 0x0100 wraps the name in text 123, and the extra 0x4000 on floor 1003 cancels that.
    // Floor 1004 has the flag but an empty name, which stays empty instead of becoming "--".
    const struct {
        std::int32_t floor;
        const char* name;
    } cases[] = {
        {1001, "Cave"}, {1002, "-Cave-"}, {1003, "Cave"}, {1004, ""}, {4242, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(battle::_BTL_GetFloorName(c.floor), c.name) << c.floor;
}

TEST_F(FloorQueriesTest, TheLongNameTakesTheCurrentFloorsTypeAndNumber) {
    vessik::data::set_ivalue(6, 0x00030007);  // floor 7, a boss floor
    EXPECT_STREQ(battle::_BTL_GetFloorNameEx(1001), "Cave B7F");
    // Without a format for the type the bare name is returned, so the floor number is dropped too.
    vessik::data::set_ivalue(6, 0x00050007);  // no text for type 5
    EXPECT_STREQ(battle::_BTL_GetFloorNameEx(1001), "Cave");
    EXPECT_STREQ(battle::_BTL_GetFloorNameEx(4242), "");
}

TEST_F(FloorQueriesTest, TheTerrainIsTheStagesTerrainOnlyForNamesWithVariantBits) {
    // Floors 1005 and 1006 share the stage "cave", so only the name id can make their answers
    // differ: 0x00100000 has variant bits and 0x2D000009 does not.
    EXPECT_EQ(battle::_BTL_GetTerrain(1005), 0x2D000002);
    EXPECT_EQ(battle::_BTL_GetTerrain(1006), 0x2D000009) << "the name id itself";
    EXPECT_EQ(battle::_BTL_GetTerrain(4242), 0);
}

TEST(FormatTextTest, OnlyTextAndNumberConversionsTakeArguments) {
    const struct {
        // Other conversions are copied through and use up no argument, so the %s after %n%x%p
        // still receives "Cave". In printf, %n would write through a pointer argument. A lone % at
        // the end is kept.
        const char* format;
        const char* text;
    } cases[] = {
        {"%s %dF %%", "Cave -3F %"},
        {"%n%x%p %s", "%n%x%p Cave"},  // never read as arguments
        {"%s%", "Cave%"},
    };
    for (const auto& c : cases) EXPECT_EQ(battle::format_text(c.format, "Cave", -3), c.text);
}

}  // namespace
