// Fixture of the condition-change, scope and hug emitter tests: unit and
// text tables with the lines these emitters write, computer units whose
// maximum HP follows the form they take, and the player's unit.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/tests/act_test_support.h"
#include "battle/units/player_unit.h"
#include "data/records/text_table.h"
#include "data/tests/text_document.h"

namespace battle_test {

// A computer unit with its own condition table whose maximum HP is set per
// btUnit record (100 for a record not listed).
class form_unit_t final : public npc_double_t<vessik::battle::unit::npc_unit_t> {
public:
    using npc_double_t::npc_double_t;
    // The lookup runs on each call, so the maximum follows the record the unit has at that moment;
    // with {290: 30}, a unit that turns into record 290 drops from 100 to 30 without any other
    // call.
    double max_hp() const override {
        const auto found = max_by_record.find(current_record().id());
        return found != max_by_record.end() ? found->second : 100.0;
    }
    // Both accessors hand out the same member, so a condition written through the mutable one is
    // seen by the next read, and the pointers last only as long as the unit.
    const vessik::data::timed_passives_t* conditions() const override { return &table; }
    vessik::data::timed_passives_t* conditions_mutable() override { return &table; }
    // The level is stored as given, with no clamping. Going from 3 to 5 returns {1, 3, 5}, going
    // from 5 to 3 returns {-1, 5, 3}, and setting the present level returns an empty change.
    vessik::data::level_t::change_t set_level(std::int32_t level) override {
        const std::int32_t from = unit_level;
        unit_level = level;
        if (level == from) return {};
        return {level > from ? 1 : -1, from, level};
    }

    std::map<std::int32_t, double> max_by_record;
    vessik::data::timed_passives_t table;
};

class EmitterTest : public ActTest {
protected:
    static constexpr std::int32_t kPlayerKind = 100;
    static constexpr std::int32_t kSharedForm = 290;

    void SetUp() override {
        ActTest::SetUp();
        // Record 201 differs from 200 only in flags70, and 202 only in its size and base stat, so
        // a test can vary these apart.
        WriteRecords(
            "table btUnit\n"
            "record\nid 100\nkind 1\nsize 1\nbase_stat[0] 100\n"
            "record\nid 200\nkind 1\nsize 1\nbase_stat[0] 40\n"
            "record\nid 201\nkind 1\nsize 1\nbase_stat[0] 40\nflags70 2\n"
            "record\nid 202\nkind 1\nsize 2\nbase_stat[0] 80\n"
            "record\nid 290\nkind 1\nsize 1\nbase_stat[0] 50\n");
        // The condition and passive rows share their ids: 0x24000005 pairs with kind 60 and
        // 0x24000007 with kind 61.
        WriteRecords("table btCondition\nrecord\nid 0x24000005\nrecord\nid 0x24000007\n");
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000005\nkind 60\nrecord\nid 0x24000007\nkind 61\n");
        WriteTexts(R"({"1": {"200": "Slime", "201": "Box", "290": "Frog"},
            "2": {"24": "<unit> wakes", "33": "<unit> calms", "39": "<unit> stands",
                  "47": "<unit> speeds up", "76": "<unit> turns back", "154": "<unit> lets go",
                  "155": "<unit> drops", "245": "<unit> is back at <num>",
                  "285": "Now: <str>", "289": "%s, %s", "290": "Alpha", "291": "Beta",
                  "292": "Gamma", "293": "Delta"}})");
    }
    // The text table is process-wide, so it is emptied here to keep these lines out of the next
    // test.
    void TearDown() override {
        vessik::data::text_table().unload();
        ActTest::TearDown();
    }

    // The unload comes after the write so that texts already in memory are dropped and cannot hide
    // the new file.
    void WriteTexts(const char* json) {
        WriteLoose("data/btText.dat", data_test::TextDocument(json));
        vessik::data::text_table().unload();
    }

    static std::shared_ptr<form_unit_t> FormUnit(std::uint32_t flags = 0, std::int32_t x = 3,
                                                 std::int32_t y = 4) {
        // The counter lives for the whole process, so ids stay distinct across tests but depend on
        // what ran before; compare against the unit's id() and not a literal.
        static std::uint32_t next_id = 0x20000101;
        vessik::battle::unit::unit_args_t args;
        args.id = next_id++;
        args.record = info::find_unitinf(kPlainKind);
        args.flags = flags;
        args.cell = {x, y};
        args.controllers.ai = std::make_shared<vessik::battle::logic::ai_t>();
        return std::make_shared<form_unit_t>(args);
    }

    static std::shared_ptr<vessik::battle::unit::player_unit_t> Player() {
        vessik::battle::unit::unit_args_t args;
        // The id is fixed, so two units made here share it; it lies below the range FormUnit
        // counts up from.
        args.id = 0x20000001;
        args.record = info::find_unitinf(kPlayerKind);
        args.flags = 1;
        return std::make_shared<vessik::battle::unit::player_unit_t>(args);
    }
};

}  // namespace battle_test
