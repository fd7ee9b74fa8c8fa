// The floor description line: the floor part as golden strings, and the
// whole line built from a running battle.
#include "battle/diagnostics/floor_description.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>

#include "battle/system/system.h"
#include "battle/tests/party_test_support.h"
#include "data/rules/game_style.h"

namespace diagnostics = vessik::battle::diagnostics;

namespace {

// Returns the floor part for one set of values. The stream is made inside the call and so takes
// the global locale in force at that moment, which the grouping test relies on.
std::string FloorText(const char* prefix, std::int32_t serial, std::int32_t level,
                      std::uint16_t floor, std::uint16_t type) {
    std::ostringstream stream;
    diagnostics::floor_info_text(stream, prefix, serial, level, {floor, type});
    return stream.str();
}

// A global locale that groups thousands with commas.
struct grouping_t : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The character with value 3, not the digit '3': numpunct reads each byte as a group size.
    std::string do_grouping() const override { return "\3"; }
    // An unusual decimal mark, so that any number formatted by this locale stands out in the text.
    char do_decimal_point() const override { return ';'; }
};

class ScopedGroupingLocale {
public:
    // std::locale::global() returns the locale it replaces, which is saved for the destructor. The
    // new facet is owned by the locale object, so nobody deletes it here.
    ScopedGroupingLocale()
        : saved_(std::locale::global(std::locale(std::locale::classic(), new grouping_t))) {}
    ~ScopedGroupingLocale() { std::locale::global(saved_); }

private:
    std::locale saved_;
};

// The type's low byte is the kind and its high byte holds flags. In 0x0502 the kind 2 is rest,
// 0x04 gives no_rest and 0x01 gives last. A kind without a name is written as its number in
// brackets, and a null prefix drops the tab as well.
TEST(FloorInfoText, WritesTheFloorPartOfTheDescription) {
    const struct {
        const char* name;
        const char* prefix;
        std::int32_t serial, level;
        std::uint16_t floor, type;
        const char* expected;
    } cases[] = {
        {"example", "@LOG", 10005, 3, 5, 0x0502,
         "@LOG\tserial:10005 floor:5 level:3 type:rest:no_rest:last"},
        {"null prefix", nullptr, 1, 1, 1, 0, "serial:1 floor:1 level:1 type:normal"},
        {"unknown type", "@X", 7, 2, 3, 0x0109, "@X\tserial:7 floor:3 level:2 type:(9):last"},
        {"every flag", nullptr, -4, -1, 65535, 0x1F03,
         "serial:-4 floor:65535 level:-1 type:boss:no_rest:pre_rest:pre_boss:last:all_last"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloorText(c.prefix, c.serial, c.level, c.floor, c.type), c.expected) << c.name;
}

TEST(FloorInfoText, NumbersKeepTheClassicFormUnderAGroupingLocale) {
    // Must stand before the call, because a stream keeps the locale it was made with. Under this
    // locale 1234567 would otherwise read 1,234,567.
    ScopedGroupingLocale grouping;
    EXPECT_EQ(FloorText(nullptr, 1234567, 1000, 2000, 4),
              "serial:1234567 floor:2000 level:1000 type:event");
}

// Uses a real system with fixed floor values, so the expected start of the line can be spelled
// out.
class FloorDescriptionTest : public battle_test::PartyTest {
protected:
    vessik::battle::system_t& Start() {
        vessik::battle::system_t& system = Floor({"#####", "#111#", "#111#", "#####"});
        system.floor_desc.serial = 3002;
        system.floor_desc.level = 12;
        system.floor_desc.word = 0x00020004u;  // floor 4, rest
        return system;
    }
    // The part of the line from `label` on to the next space.
    static std::string Part(const std::string& line, const std::string& label) {
        // The labels begin with a space, so the search for the end starts one character later. For
        // the last part of a line no space is found, and substr() cuts the oversized length at the
        // end of the text.
        const auto at = line.find(label);
        if (at == std::string::npos) return {};
        return line.substr(at, line.find(' ', at + 1) - at);
    }
};

TEST_F(FloorDescriptionTest, TheSystemFormAddsStyleMazeAndTurnCounters) {
    vessik::battle::system_t& system = Start();
    system.miasma.player_turns = 1500;
    system.turn.first_counter = 7;
    system.turn.second_counter = 9;

    // The rank decides whether the part is written: rank 0 with option 4 gives nothing, rank 2
    // without an option gives "2", and rank 3 with option 5 gives "3:5".
    vessik::data::set_game_style(0, 0, 4, false);  // a maze option without a rank
    std::string line = diagnostics::floor_description(system, "@T");
    EXPECT_EQ(line.rfind("@T\tserial:3002 floor:4 level:12 type:rest style:Normal", 0), 0u) << line;
    EXPECT_EQ(line.find("maze_like"), std::string::npos) << line;
    EXPECT_NE(line.find(" difficulty:"), std::string::npos) << line;
    EXPECT_EQ(Part(line, " turn:"), " turn:pc1500:ex7:en9") << "no :tw while it is 0";

    vessik::data::set_game_style(1, 2, 0, false);
    // A count that is not zero adds the ":tw3" part missing from the first line.
    system.miasma.uncounted_turns = 3;
    line = diagnostics::floor_description(system, nullptr);
    EXPECT_EQ(Part(line, " maze_like:"), " maze_like:2") << line;
    EXPECT_EQ(Part(line, " turn:"), " turn:pc1500:ex7:en9:tw3");

    vessik::data::set_game_style(1, 3, 5, false);
    EXPECT_EQ(Part(diagnostics::floor_description(system, nullptr), " maze_like:"),
              " maze_like:3:5");
}

TEST_F(FloorDescriptionTest, TheLineGoesToTheLogOnce) {
    vessik::battle::system_t& system = Start();
    // This form takes the system and writes to the log itself, so the test counts log lines and
    // expects exactly one.
    diagnostics::floor_info_text(system, "@CURE");
    int found = 0;
    for (const std::string& line : LogLines())
        if (line.rfind("@CURE\tserial:3002 floor:4", 0) == 0) ++found;
    EXPECT_EQ(found, 1);
}

}  // namespace
