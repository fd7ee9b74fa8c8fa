// Fixture of the valet and capture tests: the hit fixture's records (an
// enemy whose capture gains valet 400), a second valet 303, a room with the
// player, the texts of the entrance, departure, capture and refusal lines,
// and an act order to record into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/resolver/use_context.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/hit_test_support.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"

namespace battle_test {

class ValetTest : public HitTest {
protected:
    static constexpr std::int32_t kSecondValet = kUncaught;  // 303: a unit record, no capture
    static constexpr std::int32_t kCalledValet = 401;        // takes a given level (byte 73 bit 2)

    void SetUp() override {
        HitTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 303\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 400\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 401\nkind 1\nsize 1\nbase_stat[0] 20\nflags73 4\n");
        info::unload_master_tables();
        Texts(R"({"1": {"10": "Hero", "300": "Imp", "303": "Wisp", "400": "Sprite", "401": "Pixie"},
            "2": {"88": "<unit> comes", "90": "<unit> refuses", "93": "<unit> slips away",
                  "178": "<unit> joins", "215": "<unit> joins quietly",
                  "233": "<unit> leaves", "237": "<unit> is caught", "238": "<unit> with <str>",
                  "243": "<unit> for <str>", "250": "<unit> is too strong",
                  "236": "<unit> cannot come", "251": "<unit> cannot be caught"}})");
        vessik::data::reset_game_style();
        system_ = &Floor(
            {"############", "#1111111111#", "#1111111111#", "#1111111111#", "############"});
        player_ = Player(*system_, 2, 2);
        user_ = &Target(player_);
    }
    void TearDown() override {
        act_.reset();
        use_.reset();
        vessik::data::dungeon_instance().change().pending_valet = nullptr;
        vessik::data::dungeon_instance().change().level.reset();
        HitTest::TearDown();
    }

    // The act order of a use by the player.
    vessik::battle::act::action_t& Act() {
        use_ = std::make_unique<vessik::battle::use_context_t>(Row({}), 0, 0, std::weak_ptr<void>(),
                                                               false);
        act_ = std::make_unique<vessik::battle::act::action_t>(
            system_, info::skillinf_t{}, 0, 0, vessik::battle::act::user_t(*player_, false, false),
            false);
        return *act_;
    }
    // The floor set-up's fourth value.
    static void QuietFloor() { vessik::data::set_game_style(0, 0, 0, true); }
    // The party owns the valets.
    static void Own(std::initializer_list<std::int32_t> ids) {
        for (const std::int32_t id : ids) vessik::data::sections().dvalet.change()[id];
    }
    // The texts of the act order's log lines, in order.
    std::vector<std::string> Lines() const { return battle_test::SubOrderLines<0>(*act_); }

    vessik::battle::system_t* system_ = nullptr;
    std::shared_ptr<vessik::battle::unit::unit_t> player_;
    vessik::battle::logic::participant_t* user_ = nullptr;
    std::unique_ptr<vessik::battle::use_context_t> use_;
    std::unique_ptr<vessik::battle::act::action_t> act_;
};

}  // namespace battle_test
