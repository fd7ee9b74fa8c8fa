// Record types of the master tables: each type's size, key and accessors on
// a golden record written by the record tool, and the layouts the tool
// writes by.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "data/records/master_tables.h"
#include "data/records/record_schemas.h"
#include "data/tests/data_test_support.h"
#include "tools/record_recipe.h"

namespace {

// Turns short recipe texts into table files, loads them through the info:: tables and compares
// what the accessors give with the values in the recipe. The first two tests need no files: one
// checks the layouts the tool writes by, the other its refusals. The tests on this fixture call
// WriteRecipe for a table before they look that table up, so the lookup reads the file just
// written. The layouts and the accessors are separate code, and a field that moves in one of them
// shows up here as a wrong value or size.
class RecordTypesTest : public data_test::DataTest {
protected:
    // Writes the table of the recipe ("table <name>" first) into the data
    // folder, as the sample content's build does.
    void WriteRecipe(const std::string& name, const std::string& recipe) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe("table " + name + "\n" + recipe, error);
        // A fatal assertion in a helper leaves only the helper: the calling test goes on and then
        // fails on its lookups too, so look at this message first.
        ASSERT_TRUE(bytes) << error;
        // The string is built from the byte range, not from a C string, so the zero bytes inside
        // the records are kept.
        WriteLoose("data/" + name + ".dat", std::string(bytes->begin(), bytes->end()));
    }
};

// Walks all schemas and works out where the last element of each field ends. For the learn entries
// of btMaster, ten 4-byte ids 12 bytes apart from offset 8, the last begins at 8 + 9 * 12 = 116
// and ends at 120, inside the 128 bytes. The two sets catch a table or a field name listed twice,
// since insert gives false for a duplicate.
TEST(RecordSchemas, EveryFieldLiesInsideItsRecordUnderAUniqueName) {
    std::set<std::string> tables;
    for (const record_schema_t& schema : master_record_schemas()) {
        SCOPED_TRACE(schema.table);
        EXPECT_TRUE(tables.insert(schema.table).second);
        std::set<std::string> names;
        for (const record_field_t* field : schema.fields) {
            EXPECT_TRUE(names.insert(field->name).second) << field->name;
            // Fatal, because a count of 0 would make the sum below place the last element one
            // stride before the field itself.
            ASSERT_GE(field->count, 1u);
            const std::uint32_t last = field->offset + (field->count - 1) * field->stride;
            EXPECT_LE(last + field_kind_size(field->kind), schema.size) << field->name;
            // With one element the stride is multiplied by 0 and plays no part. From two on, a
            // stride shorter than the element would make neighbours overlap and overwrite each
            // other.
            if (field->count > 1) {
                EXPECT_GE(field->stride, field_kind_size(field->kind)) << field->name;
            }
        }
    }
    // Adding or removing a table changes this number, and a new record size changes the ones
    // below. 54 for btCondition is not a multiple of 4, so its records are packed without padding
    // at the end.
    EXPECT_EQ(tables.size(), 34u);
    EXPECT_EQ(find_record_schema("btCondition")->size, 54u);
    EXPECT_EQ(find_record_schema("btRoom")->size, 68u);
    EXPECT_EQ(find_record_schema("btField")->size, 44u);
    EXPECT_EQ(find_record_schema("btActor")->size, 124u);
    EXPECT_EQ(find_record_schema("btSingly")->size, 32u);
    EXPECT_EQ(find_record_schema("btVoice")->size, 44u);
    EXPECT_EQ(find_record_schema("btEffect")->size, 92u);
    // An unknown name gives null, so a caller with a name from outside has to check before it
    // reads the size.
    EXPECT_EQ(find_record_schema("btNone"), nullptr);
}

TEST(RecordRecipe, RefusesWhatItCannotWrite) {
    // Each pair is a recipe and its exact message. The numbers lie just past what fits:
    // 0x100000000 needs 33 bits, -2147483649 is one below the smallest 32-bit integer and 256 one
    // above the largest byte. The index in ware[4] is one past ware[3], which the shop test
    // writes. A minus sign is refused for flag_word, and in 1.5x the text left after the number
    // spoils the whole value.
    const std::pair<const char*, const char*> cases[] = {
        {"record\nid 1\n", "line 1: the table command comes first"},
        {"table btNone\n", "line 1: unknown table btNone"},
        {"table btShop\nid 1\n", "line 2: expected a field and its value inside a record"},
        {"table btShop\nrecord\nprice 1\n", "line 3: no field price in btShop"},
        {"table btShop\nrecord\nware[4] 1\n", "line 3: no field ware[4] in btShop"},
        {"table btShop\nrecord\nware[x] 1\n", "line 3: no field ware[x] in btShop"},
        {"table btShop\nrecord\nid 0x100000000\n", "line 3: bad value 0x100000000 for id"},
        {"table btShop\nrecord\nid -2147483649\n", "line 3: bad value -2147483649 for id"},
        {"table btUnit\nrecord\nflags70 256\n", "line 3: bad value 256 for flags70"},
        {"table btSkill\nrecord\nflag_word -1\n", "line 3: bad value -1 for flag_word"},
        {"table btUnit\nrecord\nbase_stat[0] 1.5x\n", "line 3: bad value 1.5x for base_stat[0]"},
        {"# nothing\n", "no table command"},
    };
    for (const auto& [recipe, message] : cases) {
        std::string error;
        EXPECT_FALSE(tools::WriteRecordRecipe(recipe, error)) << recipe;
        // The full text is compared, line number included, so rewording a message in the tool
        // means changing it here as well.
        EXPECT_EQ(error, message);
    }
    std::string error;
    const auto empty = tools::WriteRecordRecipe("table btShop\n", error);
    ASSERT_TRUE(empty) << error;
    // A table command with no record is valid and gives 16 bytes, so that much of the file does
    // not come from records.
    EXPECT_EQ(empty->size(), 16u);
}

TEST_F(RecordTypesTest, UnitRecord) {
    // Only a few fields are set, and the second record has nothing but its id. The values differ
    // from field to field, so an accessor that reads a neighbour's bytes gives a visibly wrong
    // number.
    WriteRecipe("btUnit",
                "record\nid 0x01000002\nfigure_id 0x11\nmodel_id 0x21FFFFFF\nkind 7\nsize 2\n"
                "equip_type 0x1F\nquantity 3\ntrap_no 0xFB00\ngrow_id -40\n"
                "base_stat[0] 1.5\nbase_stat[3] -2.25\nlist_order 640\nflags68 0x68\n"
                "flags69 0x69\nflags70 0x70\nflags71 0x71\nflags72 0x82\nflags73 0x73\n"
                "flags74 0x74\nsubtype 0x1234\n"
                "record\nid 0x01000001\n");
    EXPECT_EQ(info::unitinf_t::kRecordSize, 76u);
    // The recipe gives 0x01000002 first, yet record 0 is 0x01000001: the records are in order of
    // id, not in the order they were written down.
    EXPECT_EQ(info::unit_table().records()[0].id(), 0x01000001);
    const info::unitinf_t unit = info::find_unitinf(0x01000002);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit.id(), 0x01000002);
    EXPECT_EQ(unit.figure_id(), 0x11u);
    EXPECT_EQ(unit.model_id(), 0x21FFFFFFu);
    EXPECT_EQ(unit.kind(), 7);
    EXPECT_EQ(unit.size(), 2);
    EXPECT_EQ(unit.subtype(), 0x1234);
    // No field is written for this one: it is the low byte of subtype, 0x34 of 0x1234.
    EXPECT_EQ(unit.icon_flags(), 0x34);
    EXPECT_EQ(unit.equip_type(), 0x1Fu);
    EXPECT_EQ(unit.quantity(), 3);
    EXPECT_EQ(unit.trap_no(), 0xFB00);
    // Also read from a field with another name: the high byte of trap_no 0xFB00 is 0xFB, which is
    // 251 - 256 = -5 as a signed byte.
    EXPECT_EQ(unit.valet_min_level(), -5);
    EXPECT_EQ(unit.grow_id(), -40);
    EXPECT_EQ(unit.base_stat(0), 1.5f);
    // The recipe leaves base_stat[1] out, and what is left out reads as zero.
    EXPECT_EQ(unit.base_stat(1), 0.0f);
    EXPECT_EQ(unit.base_stat(3), -2.25f);
    EXPECT_EQ(unit.base_stat(4), 0.0f);  // beyond the field
    EXPECT_EQ(unit.list_order(), 640u);
    // Gathered into one vector so that a mismatch prints all seven bytes at once, which shows
    // whether two of them were swapped.
    const std::uint8_t flags[] = {unit.flags68(), unit.flags69(), unit.flags70(), unit.flags71(),
                                  unit.flags72(), unit.flags73(), unit.flags74()};
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(flags), std::end(flags)),
              (std::vector<std::uint8_t>{0x68, 0x69, 0x70, 0x71, 0x82, 0x73, 0x74}));
}

TEST_F(RecordTypesTest, SkillRecord) {
    WriteRecipe("btSkill",
                "record\nid 0x10000001\nmp_cost 127\ntp_cost -3\nrank 250\nclass_id 0x21000020\n"
                "type 7\ntarget_range_id 0x22000001\nitem_flags 0x1F\neffect_kind 4\n"
                "param[0] 0x24000001\nparam[4] -1\nweight[0] 0.5\nweight[3] 2\n"
                "condition_mask 0xF0\nflag_bytes[0] 0x76\nflag_bytes[11] 0x87\nskill_flags 0x20\n"
                "record\nid 0x10000003\nflag_word 0x8000000000000001\n");
    const info::skillinf_t skill = info::skillinf_by_id(0x10000001);
    ASSERT_TRUE(skill);
    EXPECT_EQ(info::skillinf_t::kRecordSize, 88u);
    EXPECT_EQ(skill.mp_cost(), 127);
    EXPECT_EQ(skill.tp_cost(), -3);
    EXPECT_EQ(skill.rank(), 250);
    // Several accessors share a field here. The recipe sets rank, class_id, type and item_flags,
    // and dp_cost, presentation_id, area_range_id and order give the same four values back. Moving
    // one of these fields therefore moves both of its readers.
    EXPECT_EQ(skill.dp_cost(), 250);
    EXPECT_EQ(skill.class_id(), 0x21000020u);
    EXPECT_EQ(skill.presentation_id(), 0x21000020u);
    EXPECT_EQ(skill.type(), 7);
    EXPECT_EQ(skill.area_range_id(), 7);
    EXPECT_EQ(skill.target_range_id(), 0x22000001);
    EXPECT_EQ(skill.item_flags(), 0x1Fu);
    EXPECT_EQ(skill.order(), 0x1F);
    EXPECT_EQ(skill.effect_kind(), 4);
    EXPECT_EQ(skill.param(0), 0x24000001);
    EXPECT_EQ(skill.param(4), -1);
    EXPECT_EQ(skill.weight(0), 0.5f);
    EXPECT_EQ(skill.weight(3), 2.0f);
    EXPECT_EQ(skill.condition_mask(), 0xF0u);
    EXPECT_EQ(skill.flag_byte(0), 0x76);
    // skill_flags is byte 4 of the flag bytes, so the 0x20 written under that name turns up here.
    EXPECT_EQ(skill.flag_byte(4), 0x20);
    EXPECT_EQ(skill.flag_byte(11), 0x87);
    EXPECT_EQ(skill.skill_flags(), 0x20);
    // The word covers flag bytes 4 to 11 with the lowest byte first: 0x20 from byte 4 ends up at
    // the bottom and 0x87 from byte 11 at the top. The 0x76 in byte 0 lies outside and does not
    // appear.
    EXPECT_EQ(skill.flag_word(), 0x8700000000000020u);
    const info::skillinf_t wide = info::skillinf_by_id(0x10000003);
    // The same overlap the other way round: the recipe writes the word, and the bytes are read.
    // The top bit is set to show that the full 64 bits survive.
    EXPECT_EQ(wide.flag_word(), 0x8000000000000001u);
    EXPECT_EQ(wide.flag_byte(4), 0x01);
    EXPECT_EQ(wide.flag_byte(11), 0x80);
}

// With 54 bytes to a record, every second one begins two bytes off a 4-byte boundary. Accessors
// that read through a cast pointer would rely on an alignment that is not there.
TEST_F(RecordTypesTest, ConditionRecordsAreUnalignedAndPacked) {
    // Id 3 is written down first but ends up behind id 1, which is why the distance taken below is
    // positive.
    WriteRecipe("btCondition",
                "record\nid 3\nflags 0\nrecord\nid 1\ncancels[0] 4\ncancels[2] 6\n"
                "reflections[1] 7\nduration_min[0] 1\nduration_max[0] 3\nduration_min[5] 0x7FFF\n"
                "duration_max[5] -1\nsame_side_turns -2\nother_side_turns 5\nflags50 0x20\n"
                "flags 0x41\nflags52 0x04\n");
    const info::conditioninf_t condition = info::conditioninf_by_id(1);
    ASSERT_TRUE(condition);
    EXPECT_EQ(info::conditioninf_t::kRecordSize, 54u);
    // The second record starts 54 bytes in, at no 4-byte boundary.
    EXPECT_EQ(info::conditioninf_by_id(3).bytes() - condition.bytes(), 54);
    EXPECT_EQ(condition.cancels(0), 4);
    EXPECT_EQ(condition.cancels(1), 0);
    EXPECT_EQ(condition.cancels(2), 6);
    EXPECT_EQ(condition.reflections(1), 7);
    EXPECT_EQ(condition.duration_min(0, 0), 1);
    EXPECT_EQ(condition.duration_max(0, 0), 3);
    // The accessor takes two indices, the recipe one: (1, 2) is element 1 * 3 + 2 = 5. The values
    // are signed 16-bit numbers, 0x7FFF being the largest and -1 coming back as -1.
    EXPECT_EQ(condition.duration_min(1, 2), 0x7FFF);
    EXPECT_EQ(condition.duration_max(1, 2), -1);
    EXPECT_EQ(condition.same_side_turns(), -2);
    EXPECT_EQ(condition.other_side_turns(), 5);
    EXPECT_EQ(condition.flags50(), 0x20);
    EXPECT_EQ(condition.flags(), 0x41);
    EXPECT_EQ(condition.flags52(), 0x04);
}

TEST_F(RecordTypesTest, PassiveRecord) {
    WriteRecipe("btPassive",
                "record\nid 0x24010003\nlevel 2\ncondition_id 0x24000001\nkind 56\n"
                "param[0] 0x24000002\nparam[3] -9\namount[0] 1.5\namount[1] 0.25\namount[2] -1\n"
                "flags 5\n");
    const info::passiveinf_t passive = info::passive_table().find(0x24010003);
    ASSERT_TRUE(passive);
    EXPECT_EQ(info::passiveinf_t::kRecordSize, 48u);
    EXPECT_EQ(passive.level(), 2);
    EXPECT_EQ(passive.condition_id(), 0x24000001);
    // source_id is a second name for condition_id, as target_id is for param(0). In the same way
    // amount_a and amount_b are amounts 0 and 1.
    EXPECT_EQ(passive.source_id(), 0x24000001);
    EXPECT_EQ(passive.kind(), 56);
    EXPECT_EQ(passive.param(0), 0x24000002);
    EXPECT_EQ(passive.target_id(), 0x24000002);
    EXPECT_EQ(passive.param(3), -9);
    EXPECT_EQ(passive.amount_a(), 1.5f);
    EXPECT_EQ(passive.amount_b(), 0.25f);
    EXPECT_EQ(passive.amount(2), -1.0f);
    EXPECT_EQ(passive.flags(), 5);
}

TEST_F(RecordTypesTest, FloorRecord) {
    // For the longer arrays the recipe sets element 0 and one far behind it, such as
    // item_count_high[12] and weight[15]. The first proves the offset, the far one the stride,
    // since an error in the stride grows with the index.
    WriteRecipe("btFloor",
                "record\nid 1001\nlevel 4\nserial 0x25100008\nitem_count_low[0] -1\n"
                "item_count_high[0] 2\nitem_count_high[12] 9\ntrap_count_low 1\n"
                "trap_count_high 3\nstop_count_low[1] 4\nstop_count_high[1] 6\n"
                "drop_rate[0] 12.5\ndrop_rate[1] 25\nyoukon[0] -7\nyoukon[1] 7\n"
                "enemy_count_low 2\nenemy_count_high 5\nspawn_interval 300\nspawn_min 1\n"
                "spawn_max 4\nweight[0] 0.5\nweight[15] 3\nweight_mode 2\n");
    const info::floorinf_t floor = info::floorinf_by_id(1001);
    ASSERT_TRUE(floor);
    EXPECT_EQ(info::floorinf_t::kRecordSize, 160u);
    EXPECT_EQ(floor.level(), 4);
    EXPECT_EQ(floor.serial(), 0x25100008u);
    EXPECT_EQ(floor.item_count_low(0), -1);
    EXPECT_EQ(floor.item_count_high(0), 2);
    EXPECT_EQ(floor.item_count_high(12), 9);
    EXPECT_EQ(floor.trap_count_low(), 1);
    EXPECT_EQ(floor.trap_count_high(), 3);
    EXPECT_EQ(floor.stop_count_low(1), 4);
    EXPECT_EQ(floor.stop_count_high(1), 6);
    EXPECT_EQ(floor.drop_rate(0), 12.5f);
    EXPECT_EQ(floor.drop_rate(1), 25.0f);
    EXPECT_EQ(floor.youkon(0), -7);
    EXPECT_EQ(floor.youkon(1), 7);
    EXPECT_EQ(floor.enemy_count_low(), 2);
    EXPECT_EQ(floor.enemy_count_high(), 5);
    EXPECT_EQ(floor.spawn_interval(), 300);
    EXPECT_EQ(floor.spawn_min(), 1);
    EXPECT_EQ(floor.spawn_max(), 4);
    EXPECT_EQ(floor.weight(0), 0.5f);
    EXPECT_EQ(floor.weight(15), 3.0f);
    EXPECT_EQ(floor.weight_mode(), 2);
    // The serial's bytes read as the TP consumption scale.
    EXPECT_EQ(floor.tp_scale(), std::bit_cast<float>(0x25100008u));
}

TEST_F(RecordTypesTest, GrowAndLevelRecords) {
    WriteRecipe("btGrow",
                "record\nid 9\nfactor[0] 0.1\nfactor[3] 4\naddition[0] -0.5\n"
                "addition[3] 1e10\n");
    const info::growinf_t grow = info::growinf_by_id(9);
    ASSERT_TRUE(grow);
    EXPECT_EQ(info::growinf_t::kRecordSize, 72u);
    // Compared with the double 0.1, which a value stored as float would miss. The difficulty
    // record below holds floats and is compared with 0.1f for the same reason.
    EXPECT_EQ(grow.factor(0), 0.1);
    EXPECT_EQ(grow.factor(3), 4.0);
    EXPECT_EQ(grow.addition(0), -0.5);
    EXPECT_EQ(grow.addition(3), 1e10);
    WriteRecipe("btLevel", "record\nexp 0\nrecord\nexp 100\n");
    // Level records are given without an id and are reached by position, so their order in the
    // file carries meaning.
    EXPECT_EQ(info::level_table().records()[1].exp(), 100);
    EXPECT_EQ(info::levelinf_t::kRecordSize, 12u);
}

TEST_F(RecordTypesTest, DifficultyRecord) {
    WriteRecipe("btDifficulty",
                "record\nid -1\nmultiplier[0] 1\nmultiplier[3] 2.5\nlevel_threshold[0] 5\n"
                "level_offset[0] -2\nlevel_threshold[5] 50\nboss_level_threshold[0] 6\n"
                "boss_level_offset[5] 3\nband_limit[0] 10\nband_offset0[0] -1\n"
                "band_offset3[0] 4\nband_limit[5] 60\nband_offset2[5] 2\nfloor_offset[0] 1\n"
                "floor_offset[2] -3\nrare_chance[0] 0.1\nfirst_rare_chance[3] 0.2\n"
                "second_rare_chance[1] 0.3\nreward_rate 1.25\nflags 0x45\n");
    // A negative id is an ordinary key, so -1 must not be used as a mark for a missing difficulty.
    const info::difficultyinf_t difficulty = info::difficulty_table().find(-1);
    ASSERT_TRUE(difficulty);
    EXPECT_EQ(info::difficultyinf_t::kRecordSize, 196u);
    EXPECT_EQ(difficulty.multiplier(0), 1.0f);
    EXPECT_EQ(difficulty.multiplier(3), 2.5f);
    EXPECT_EQ(difficulty.level_threshold(0), 5);
    EXPECT_EQ(difficulty.level_offset(0), -2);
    EXPECT_EQ(difficulty.level_threshold(5), 50);
    EXPECT_EQ(difficulty.boss_level_threshold(0), 6);
    EXPECT_EQ(difficulty.boss_level_offset(5), 3);
    EXPECT_EQ(difficulty.band_limit(0), 10);
    // The first index picks the band, the second the offset field: (0, 3) reads band_offset3[0]
    // and (5, 2) reads band_offset2[5]. No line of the recipe sets (5, 4), and it reads 0.
    EXPECT_EQ(difficulty.band_offset(0, 0), -1);
    EXPECT_EQ(difficulty.band_offset(0, 3), 4);
    EXPECT_EQ(difficulty.band_limit(5), 60);
    EXPECT_EQ(difficulty.band_offset(5, 2), 2);
    EXPECT_EQ(difficulty.band_offset(5, 4), 0);
    EXPECT_EQ(difficulty.floor_offset(0), 1);
    EXPECT_EQ(difficulty.floor_offset(2), -3);
    EXPECT_EQ(difficulty.rare_chance(0), 0.1f);
    EXPECT_EQ(difficulty.first_rare_chance(3), 0.2f);
    EXPECT_EQ(difficulty.second_rare_chance(1), 0.3f);
    EXPECT_EQ(difficulty.reward_rate(), 1.25f);
    EXPECT_EQ(difficulty.flags(), 0x45u);
}

TEST_F(RecordTypesTest, MasterShopCaptureAndDeviltryRecords) {
    WriteRecipe("btMaster",
                "record\nid 10\nlearn_skill[0] 0x10000002\nlearn_from[0] 1\n"
                "learn_to[0] 5\nlearn_skill[9] 0x10000003\nlearn_from[9] 32767\n"
                "learn_to[9] 3\n");
    const info::masterinf_t master = info::master_table().find(10);
    ASSERT_TRUE(master);
    EXPECT_EQ(info::masterinf_t::kRecordSize, 128u);
    EXPECT_EQ(master.learn_skill(0), 0x10000002u);
    EXPECT_EQ(master.learn_from(0), 1);
    EXPECT_EQ(master.learn_to(0), 5);
    // Entries the recipe leaves out have skill 0, which marks them as empty.
    EXPECT_EQ(master.learn_skill(1), 0u);
    EXPECT_EQ(master.learn_skill(9), 0x10000003u);
    // 32767 in learn_from is not a level but the mark for an entry that is not learnt by level.
    // Its learn_to still holds a value of its own, here 3.
    EXPECT_EQ(master.learn_from(9), info::masterinf_t::kNotByLevel);
    EXPECT_EQ(master.learn_to(9), 3);
    // A key that is not in the table gives a record that tests false, so callers check the record
    // before using it.
    EXPECT_FALSE(info::master_table().find(11));

    WriteRecipe("btShop",
                "record\nid 2\nware[0] 0x02000001\nware[3] 0x02000004\n"
                "record\nid 1\nrecord\nid 2\nware[0] 0x02000005\n");
    // Ids may repeat in btShop. The two records with id 2 are written with id 1 between them, yet
    // come back as one range and in the order they were written.
    const auto wares = info::shop_table().equal_range(2);
    // Fatal, because the lines below index into the range.
    ASSERT_EQ(wares.size(), 2u);
    EXPECT_EQ(wares[0].ware(0), 0x02000001u);
    EXPECT_EQ(wares[0].ware(3), 0x02000004u);
    EXPECT_EQ(wares[1].ware(0), 0x02000005u);
    WriteRecipe("btExchange", "record\nid 4\nware[1] 0x02000002\n");
    EXPECT_EQ(info::exchange_table().find(4).ware(1), 0x02000002u);
    EXPECT_EQ(info::exchangeinf_t::kRecordSize, 20u);

    WriteRecipe("btCapture",
                "record\nid 0x01000005\nvalet_id 0x01000105\nattempt_limit 3\n"
                "auto_chance 0.125\n");
    const info::captureinf_t capture = info::captureinf_by_key(0x01000005);
    ASSERT_TRUE(capture);
    EXPECT_EQ(info::captureinf_t::kRecordSize, 32u);
    EXPECT_EQ(capture.valet_id(), 0x01000105);
    EXPECT_EQ(capture.attempt_limit(), 3);
    EXPECT_EQ(capture.auto_chance(), 0.125f);

    WriteRecipe("btDeviltry",
                "record\nid 0x10000002\nneed 65535\ncount 3\nuse_default 1\n"
                "target -5\ntarget_lo -1\ntarget_hi 32767\ntarget_weight 0.75\n");
    const info::deviltryinf_t deviltry = info::deviltry_table().find(0x10000002);
    ASSERT_TRUE(deviltry);
    EXPECT_EQ(info::deviltryinf_t::kRecordSize, 28u);
    // 65535 would come back as -1 from a signed 16-bit read, while target_lo further down needs a
    // signed one to give its -1.
    EXPECT_EQ(deviltry.need(), 65535);
    EXPECT_EQ(deviltry.count(), 3);
    EXPECT_EQ(deviltry.use_default(), 1u);
    EXPECT_EQ(deviltry.target(), -5);
    EXPECT_EQ(deviltry.target_lo(), -1);
    EXPECT_EQ(deviltry.target_hi(), 32767);
    EXPECT_EQ(deviltry.target_weight(), 0.75f);
}

TEST_F(RecordTypesTest, DropAndSmallRecords) {
    WriteRecipe("btDroppedeasy",
                "record\nid 0x29000001\nlevel_lo 2\nlevel_hi 20\nlevel_step 3\nweight_lo[0] 1\n"
                "weight_hi[0] 10\nweight_from[0] 5\nweight_to[0] 50\nweight_lo[1] 11\n"
                "weight_to[1] -4\nstyle_bits 0x81\n");
    const info::droppedinf_easy_t drop = info::dropped_easy_table().find(0x29000001);
    ASSERT_TRUE(drop);
    EXPECT_EQ(info::droppedinf_easy_t::kRecordSize, 36u);
    EXPECT_EQ(drop.id(), 0x29000001u);
    EXPECT_EQ(drop.level_lo(), 2);
    EXPECT_EQ(drop.level_hi(), 20);
    EXPECT_EQ(drop.level_step(), 3);
    EXPECT_EQ(drop.weight_lo(0), 1);
    EXPECT_EQ(drop.weight_hi(0), 10);
    EXPECT_EQ(drop.weight_from(0), 5);
    EXPECT_EQ(drop.weight_to(0), 50);
    // Element 1 of the weights is set only in part. Its values differ from those of element 0, so
    // a wrong stride cannot go unnoticed.
    EXPECT_EQ(drop.weight_lo(1), 11);
    EXPECT_EQ(drop.weight_to(1), -4);
    EXPECT_EQ(drop.style_bits(), 0x81);
    // Each drop table reads its own file.
    EXPECT_EQ(info::dropped_hard_table().size(), 0u);

    WriteRecipe("btRaceNo", "record\nkey_lo 0x01000001\nkey_hi 3\nvalue 7\n");
    // The key joins two 32-bit halves, key_hi above key_lo: 3 and 0x01000001 make 0x301000001. The
    // 3 must be 64 bits wide before the shift, since shifting a 32-bit integer by 32 is undefined.
    const info::racenoinf_t raceno = info::raceno_table().find(std::uint64_t{3} << 32 | 0x01000001);
    ASSERT_TRUE(raceno);
    EXPECT_EQ(raceno.key(), std::uint64_t{3} << 32 | 0x01000001);
    EXPECT_EQ(raceno.value(), 7u);
    WriteRecipe("btRemover", "record\nid 8\n");
    EXPECT_EQ(info::remover_table().find(8).id(), 8);
    WriteRecipe("btMaze", "record\nid 12\n");
    EXPECT_EQ(info::maze_table().find(12).id(), 12);
    WriteRecipe("btExpansion", "record\nvalue 3\nrecord\nvalue 1\n");
    // These records have no id to sort by and keep the order of the recipe: the 3 written first
    // stays in front of the 1.
    EXPECT_EQ(info::expansion_table().records()[0].value(), 3u);
    // Checked last so that it covers the loading of the tables above, whose lookups could succeed
    // even though something was logged.
    EXPECT_EQ(Log().find(L"error"), std::wstring::npos);
}

}  // namespace
