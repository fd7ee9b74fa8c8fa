// The actor table: records found by id whatever their file order, model
// paths with their folder, parent steps and length limit, and the world
// width of a record without width.
#include "interface/actors/actor_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interface/actors/interface_reset.h"
#include "interface/tests/actors/actor_table_fixture.h"

namespace {

namespace Interface = vessik::Interface;

// Recipe lines that fill a byte array element by element, so that a text
// that fills the whole field is written without terminator.
std::string Bytes(const std::string& field, const std::string& text) {
    std::string lines;
    for (std::size_t k = 0; k < text.size(); ++k)
        lines += field + "[" + std::to_string(k) + "] " +
                 std::to_string(static_cast<unsigned char>(text[k])) + "\n";
    return lines;
}

using interface_testing::ActorTableTest;

TEST_F(ActorTableTest, AnUnsortedTableIsFoundByIdAndAbsentIdsAreNull) {
    WriteActors(
        "record\nid 30\nnumber 3\n"
        "record\nid -4\nnumber 1\n"
        "record\nid 10\nnumber 2\n");
    const struct {
        std::int32_t id;
        std::int32_t number;  // -1: no record
    } cases[] = {{-4, 1}, {10, 2}, {30, 3}, {-5, -1}, {0, -1}, {11, -1}, {31, -1}};
    for (const auto& c : cases) {
        const Interface::actorinf_t record = Interface::find_actorinf(c.id);
        EXPECT_EQ(record ? record.number() : -1, c.number) << c.id;
    }
}

TEST_F(ActorTableTest, AMissingTableFindsNothing) {
    EXPECT_FALSE(Interface::find_actorinf(1));
}

TEST_F(ActorTableTest, ModelPathsStayInsideTheResourceRoot) {
    const std::string long_name(24, 'n');  // fills the name without terminator
    const struct {
        std::string name;
        float folder_sign;
        std::string path;
    } cases[] = {
        {"rat.x", 0.0f, "ENEMY\\rat.x"},
        {"rat.x", NAN, "ENEMY\\rat.x"},
        {"box.x", -1.0f, "OBJ\\box.x"},
        {"..\\x", 0.0f, "x"},
        {"..\\..\\..\\x", 0.0f, "x"},
        {"a\\..\\..\\..\\x", 0.0f, "x"},
        {"..", 0.0f, "ENEMY"},
        {"../../x", 0.0f, "x"},
        {long_name, 0.0f, "ENEMY\\" + long_name},
    };
    std::string recipe;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        recipe += "record\nid " + std::to_string(k) + "\n" + Bytes("model_name", cases[k].name);
        recipe += std::isnan(cases[k].folder_sign)
                      ? "folder_sign nan\n"
                      : "folder_sign " + std::to_string(cases[k].folder_sign) + "\n";
        // The motion name next to it, unterminated too, must not join the
        // model name.
        recipe += Bytes("overlay_motion", "MMMMMMMMMMMM");
    }
    WriteActors(recipe);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Interface::actorinf_t record = Interface::find_actorinf(static_cast<std::int32_t>(k));
        ASSERT_TRUE(record) << k;
        EXPECT_EQ(Interface::model_path(record), cases[k].path) << cases[k].name;
        EXPECT_EQ(record.overlay_motion(), "MMMMMMMMMMMM");
    }
}

TEST_F(ActorTableTest, TheGameDataResetLetsTheNextLookupReadTheTableAgain) {
    WriteActors("record\nid 1\nnumber 5\n");
    ASSERT_EQ(Interface::find_actorinf(1).number(), 5);
    WriteActors("record\nid 1\nnumber 6\n");
    EXPECT_EQ(Interface::find_actorinf(1).number(), 5) << "kept until the reset";
    Interface::interface_reset_t().unload_tables();
    EXPECT_EQ(Interface::find_actorinf(1).number(), 6);
}

TEST_F(ActorTableTest, AWidthOfNaNIsFiveWorldUnitsWhateverTheFigure) {
    WriteActors("record\nid 1\nwidth nan\nrecord\nid 2\nwidth 2\n");
    EXPECT_EQ(Interface::world_width(Interface::find_actorinf(1), 3.0f, 2.0f), 5.0f);
    EXPECT_EQ(Interface::world_width(Interface::find_actorinf(2), 0.5f, 1.5f), 7.5f);
}

}  // namespace
