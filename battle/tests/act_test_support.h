// Battle units for the act layer's tests: computer units over a btUnit
// table, with a condition table of their own, an AI controller that can
// hide them, and the party bit where a test asks for it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/tests/battle_test_support.h"
#include "battle/tests/unit_double.h"
#include "battle/units/npc_unit.h"
#include "data/records/master_tables.h"

namespace battle_test {

class act_unit_double_t final : public npc_double_t<vessik::battle::unit::npc_unit_t> {
public:
    using npc_double_t::npc_double_t;
    const vessik::data::timed_passives_t* conditions() const override { return &table; }
    vessik::data::timed_passives_t* conditions_mutable() override { return &table; }

    vessik::data::timed_passives_t table;
};

class ActTest : public UnitTablesTest {
protected:
    static constexpr std::int32_t kPlainKind = 200;
    static constexpr std::int32_t kLootKind = 201;  // byte 0x46 bit 0x02
    static constexpr std::int32_t kSilencing = 0x24000005;

    void SetUp() override {
        UnitTablesTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 200\nkind 1\nsize 1\nbase_stat[0] 40\n"
            "record\nid 201\nkind 1\nsize 1\nbase_stat[0] 40\nflags70 2\n"
            "record\nid 202\nkind 1\nsize 2\nbase_stat[0] 80\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000005\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000005\nkind 60\n");
    }
    // A computer unit of `kind` on (x, y) facing `facing`; `hidden` marks it
    // hidden by the turn logic.
    static std::shared_ptr<act_unit_double_t> Unit(std::int32_t kind = kPlainKind,
                                                   std::uint32_t flags = 0, bool hidden = false,
                                                   std::int32_t x = 0, std::int32_t y = 0,
                                                   std::int32_t facing = 4) {
        static std::uint32_t next_id = 0x20000001;
        vessik::battle::unit::unit_args_t args;
        args.id = next_id++;
        args.record = info::find_unitinf(kind);
        args.flags = flags;
        args.cell = {x, y};
        args.direction = facing;
        args.controllers.ai = std::make_shared<vessik::battle::logic::ai_t>();
        args.controllers.ai->hidden = hidden;
        auto made = std::make_shared<act_unit_double_t>(args);
        made->tracked = true;
        return made;
    }
};

}  // namespace battle_test
