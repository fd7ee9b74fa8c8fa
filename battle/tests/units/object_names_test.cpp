// Names of units and floor objects in texts, each in its colour.
#include "battle/units/object_names.h"

#include <gtest/gtest.h>

#include "battle/tests/floor_contents_support.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;

// Writes one record and one name for each of the kinds 1, 2, 4 and 8, since the kind decides which
// placeholder of the text a name fills.
class ObjectNamesTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 100\nkind 1\nsize 1\n"
            "record\nid 1011\nkind 2\n"
            "record\nid 2004\nkind 4\n"
            "record\nid 3008\nkind 8\n");
        Texts(R"({"1": {"100": "Imp", "1011": "Stop", "2004": "Pit", "3008": "Blade"}})");
        system_ = &Floor(battle_test::kWideRoom);
    }
    // The object is handed to the caller only and is not placed among the room's contents.
    std::shared_ptr<unit::lower_t> Lower(std::int32_t record) {
        return std::make_shared<unit::lower_t>(
            unit::object_args_t{system_,
                                unit::next_object_id(system_->serial_counter),
                                info::find_unitinf(record),
                                nullptr,
                                {1, 1}});
    }
    battle::system_t* system_ = nullptr;
};

// Flags 0x0102 carry the bit of the third case as well, yet give the colour of the second. The
// 0x0100 colour therefore applies only when no lower bit has claimed the name. Without flags the
// colour brackets stay, but empty.
TEST_F(ObjectNamesTest, AUnitsNameTakesTheColourOfItsFlags) {
    const struct {
        std::uint32_t flags;
        const wchar_t* text;
    } cases[] = {
        {0x0000, L"[]Imp[] falls"},
        {0x0001, L"[80ffff]Imp[] falls"},
        {0x0100, L"[ff8000]Imp[] falls"},
        {0x0102, L"[80ffff]Imp[] falls"},
    };
    for (const auto& c : cases) {
        const auto made = AddUnit(*system_, 100, 2, 2, c.flags);
        data::text_builder_t builder(L"<unit> falls");
        unit::append_colored_name(builder, *made);
        EXPECT_EQ(builder.text(), c.text) << c.flags;
    }
}

// Kind 2 fills <unit> with no colour at all, kind 4 fills <trap>. The first kind 8 object takes
// <item>, and the next one moves on to <item2>, so the order of the calls matters.
TEST_F(ObjectNamesTest, FloorObjectsGoToTheSlotOfTheirKind) {
    data::text_builder_t builder(L"<unit>|<trap>|<item>|<item2>");
    unit::append_lower_name(builder, *Lower(1011));
    unit::append_lower_name(builder, *Lower(2004));
    unit::append_lower_name(builder, *Lower(3008));
    unit::append_lower_name(builder, *Lower(3008));
    EXPECT_EQ(builder.text(), L"Stop|[40ff40]Pit[]|[ffff40]Blade[]|[ffff40]Blade[]");
}

}  // namespace
