// The announcement of a use: which line the use's own text id and the
// skill's flags choose, the names it is built with, and the line about
// unaware targets once they are known.
#include "battle/resolver/use_announcement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/system/system.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

constexpr std::int32_t kCast = 0x10000301;       // named; byte 84 bit 0
constexpr std::int32_t kStrike = 0x10000302;     // unnamed; byte 84 bits 7 and 0
constexpr std::int32_t kUnnamed = 0x10000303;    // unnamed; byte 84 bit 0
constexpr std::int32_t kSneak = 0x10000304;      // named; byte 87 bit 7, byte 84 bit 0
constexpr std::int32_t kCalled = 0x14000305;     // named; byte 84 bit 0
constexpr std::int32_t kSided = 0x10000306;      // named; byte 81 bit 4
constexpr std::int32_t kByte85 = 0x10000307;     // named; byte 85 bits 0 and 2
constexpr std::int32_t kByte85Two = 0x10000308;  // named; byte 85 bit 2
constexpr std::int32_t kItemKind = 0x10000309;   // named; kind 1, byte 84 bit 0
constexpr std::int32_t kPlain = 0x1000030A;      // named; no flag
constexpr std::int32_t kAware = 301;             // a unit kind with byte 70 bit 1

// Each test starts with a small skill table, a text table and one player on a floor. A new case
// needs its skill record here and, if its line is to be rendered, its texts as well.
class UseAnnouncementTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // flag_bytes[n] is byte 76 + n of the record, so index 8 is byte 84, 9 is 85, 11 is 87 and
        // 5 is 81. The 0x81 of kStrike sets bits 7 and 0 of byte 84.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000301\nflag_bytes[8] 0x01\n"
            "record\nid 0x10000302\nflag_bytes[8] 0x81\n"
            "record\nid 0x10000303\nflag_bytes[8] 0x01\n"
            "record\nid 0x10000304\nflag_bytes[11] 0x80\nflag_bytes[8] 0x01\n"
            "record\nid 0x14000305\nflag_bytes[8] 0x01\n"
            "record\nid 0x10000306\nflag_bytes[5] 0x10\n"
            "record\nid 0x10000307\nflag_bytes[9] 0x05\n"
            "record\nid 0x10000308\nflag_bytes[9] 0x04\n"
            "record\nid 0x10000309\neffect_kind 1\nflag_bytes[8] 0x01\n"
            "record\nid 0x1000030A\n");
        // The player and enemy kinds again: the table is written anew.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 301\nkind 1\nsize 1\nflags70 0x02\n");
        Texts(R"({"2": {"77": "<unit> shouts", "116": "<unit> repeats <skill>",
                        "120": "<unit> casts <skill>", "156": "<unit> is unseen",
                        "260": "<unit> calls <str>: <skill>"},
                  "1": {"10": "Hero", "300": "Ogre", "268436225": "Bolt",
                        "268436228": "Shade", "335545093": "Roar", "268436230": "Ward",
                        "268436231": "Gust", "268436232": "Mist", "268436233": "Pebble",
                        "268436234": "Plain"}})");
        system_ = &FloorAt(kWideRoom, 1001, 3);
        player_ = AddPlayer(*system_, kPlayerKind, 2, 2);
    }

    // The act order gets an empty skill, so the skill named in a line must come from the argument
    // of announce_use. The naming test takes a new order per case, so that the list holds that
    // case's line alone.
    std::unique_ptr<act::action_t> Act() {
        return std::make_unique<act::action_t>(system_, info::skillinf_t{}, 0, 0,
                                               act::user_t(*player_, false, false), false);
    }

    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle::unit::player_unit_t> player_;
};

TEST_F(UseAnnouncementTest, TheFirstApplyingRuleChoosesTheLine) {
    struct Case {
        const char* name;
        // Members in order: option bits, of which bit 0 turns announcing on; the use's own text
        // id; the announcer's kind, 0 for none; and whether this is a repeat.
        logic::announce_request_t request;
        std::int32_t skill;
        std::uint32_t side;
        logic::announcement_choice_t expected;
    };
    // Overlapping flags let the rows fix which rule comes first. kItemKind with the repeat set
    // yields nothing, so kind 1 is tested before the repeat. kStrike yields 117 though it is
    // unnamed and also has bit 0, so bit 7 precedes both. kSneak waits instead of taking 120, and
    // kByte85 has bits 0 and 2 yet gives 118, not 119.
    const Case cases[] = {
        {"option bit 0 clear", {0, 0, 0, 0}, kCast, 1, {}},
        {"text -1 suppresses", {1, -1, 0, 1}, kCast, 1, {}},
        {"own text, even unnamed", {1, 77, 0, 0}, kUnnamed, 1, {77, false}},
        {"text 0 falls through", {1, 0, 0, 0}, kCast, 1, {120, false}},
        {"kind 1 waits for its item", {1, 0, 0, 1}, kItemKind, 1, {}},
        {"repeat", {1, 0, 0, 1}, kCast, 1, {116, false}},
        {"byte 84 bit 7, even unnamed", {1, 0, 0, 0}, kStrike, 1, {117, false}},
        {"no name", {1, 0, 0, 0}, kUnnamed, 1, {}},
        {"byte 87 bit 7 waits", {1, 0, 0, 0}, kSneak, 1, {0, true}},
        {"top byte 0x14 with an announcer", {1, 0, 300, 0}, kCalled, 1, {260, false}},
        {"top byte 0x14 alone", {1, 0, 0, 0}, kCalled, 1, {120, false}},
        {"byte 81 bit 4, sided", {1, 0, 0, 0}, kSided, 1, {175, false}},
        {"byte 81 bit 4, unsided", {1, 0, 0, 0}, kSided, 0, {176, false}},
        {"byte 85 bit 0 before bit 2", {1, 0, 0, 0}, kByte85, 1, {118, false}},
        {"byte 85 bit 2", {1, 0, 0, 0}, kByte85Two, 1, {119, false}},
        {"no flag", {1, 0, 0, 0}, kPlain, 1, {}},
    };
    for (const auto& c : cases) {
        // In these rows the side decides between 175 and 176 for kSided; the other skills all pass
        // 1.
        const auto got =
            logic::choose_announcement(c.request, info::skillinf_by_id(c.skill), c.side);
        EXPECT_EQ(got.text, c.expected.text) << c.name;
        EXPECT_EQ(got.after_targets, c.expected.after_targets) << c.name;
    }
}

TEST_F(UseAnnouncementTest, TheLineNamesTheAnnouncerOrTheUserAndTheSkill) {
    const struct {
        logic::announce_request_t request;
        std::int32_t skill;
        const char* line;
    } cases[] = {
        {{1, 0, 0, 0}, kCast, "[80ffff]Hero[] casts [ff80ff]Bolt[]"},
        {{1, 0, 300, 0}, kCast, "[ff8000]Ogre[] casts [ff80ff]Bolt[]"},
        {{1, 0, 0, 1}, kCast, "[80ffff]Hero[] repeats [ff80ff]Bolt[]"},
        {{1, 0, 300, 0}, kCalled, "[80ffff]Hero[] calls Ogre: [ff80ff]Roar[]"},
    };
    for (const auto& c : cases) {
        auto act = Act();
        // False does not mean that nothing was logged; it says that no line has to wait for the
        // targets.
        EXPECT_FALSE(logic::announce_use(*act, c.request, info::skillinf_by_id(c.skill), *player_));
        EXPECT_EQ(battle_test::SubOrderLines<0>(*act), std::vector<std::string>{c.line});
    }
    auto silent = Act();
    EXPECT_FALSE(
        logic::announce_use(*silent, {1, -1, 0, 0}, info::skillinf_by_id(kCast), *player_));
    EXPECT_TRUE(silent->suborders.empty());
}

TEST_F(UseAnnouncementTest, UnawareTargetsAreToldOnceTargetsAreKnown) {
    auto act = Act();
    EXPECT_TRUE(logic::announce_use(*act, {1, 0, 0, 0}, info::skillinf_by_id(kSneak), *player_));
    EXPECT_TRUE(act->suborders.empty()) << "nothing before the targets";

    // Kind 301 has flags70 0x02 and counts as aware; kind 300 lacks the bit.
    auto aware = Npc(*system_, kAware, 0x100, 4, 2);
    auto unaware = Npc(*system_, kEnemyKind, 0x100, 5, 2);
    logic::target_list_t targets;
    targets.push_back(std::make_unique<logic::participant_t>(aware));
    EXPECT_FALSE(logic::announce_unaware_targets(*act, *player_, targets));
    EXPECT_TRUE(act->suborders.empty()) << "every target is aware";

    // One unaware target beside an aware one is enough, and the single line names the user, not
    // the target.
    targets.push_back(std::make_unique<logic::participant_t>(unaware));
    EXPECT_TRUE(logic::announce_unaware_targets(*act, *player_, targets));
    EXPECT_EQ(battle_test::SubOrderLines<0>(*act),
              std::vector<std::string>{"[80ffff]Hero[] is unseen"});
}

}  // namespace
