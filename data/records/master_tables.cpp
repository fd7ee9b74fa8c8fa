// The master table objects of the game data and their lookups by key.
#include "data/records/master_tables.h"

#include "data/records/held_record.h"
#include "data/records/image_records.h"
#include "data/rules/deviltry.h"
#include "data/rules/game_mode.h"
#include "data/rules/param_store.h"

namespace info {

namespace {

// Each table is made on its first use and lives until the process ends.
template <typename Table>
Table& table_named(const char* name) {
    // The static belongs to the template instantiation, so there is one object per Table type, not
    // per name. The name counts only on the call that constructs the table; later calls ignore it.
    // Two accessors with the same Table type would share one object under whichever name came
    // first, so each table needs a type of its own. The language runs the construction once even
    // when threads race for it.
    static Table table(name);
    return table;
}

}  // namespace

fld_table_t<unitinf_t>& unit_table() {
    return table_named<fld_table_t<unitinf_t>>("btUnit");
}
fld_table_t<growinf_t>& grow_table() {
    return table_named<fld_table_t<growinf_t>>("btGrow");
}
fld_table_t<levelinf_t, fld_no_operate>& level_table() {
    return table_named<fld_table_t<levelinf_t, fld_no_operate>>("btLevel");
}
fld_table_t<skillinf_t>& skill_table() {
    return table_named<fld_table_t<skillinf_t>>("btSkill");
}
fld_table_t<masterinf_t>& master_table() {
    return table_named<fld_table_t<masterinf_t>>("btMaster");
}
fld_table_t<shopinf_t>& shop_table() {
    return table_named<fld_table_t<shopinf_t>>("btShop");
}
fld_table_t<exchangeinf_t>& exchange_table() {
    return table_named<fld_table_t<exchangeinf_t>>("btExchange");
}
// The floor table takes its order and a modify type from the record class itself. The same three
// arguments stand in the return type and in the call below; another combination would be a
// different instantiation, and the reference would not bind to it.
fld_table_t<floorinf_t, floorinf_t::fld_less, floorinf_t::modify_t>& floor_table() {
    return table_named<fld_table_t<floorinf_t, floorinf_t::fld_less, floorinf_t::modify_t>>(
        "btFloor");
}
fld_table_t<passiveinf_t>& passive_table() {
    return table_named<fld_table_t<passiveinf_t>>("btPassive");
}
fld_table_t<conditioninf_t>& condition_table() {
    return table_named<fld_table_t<conditioninf_t>>("btCondition");
}
fld_table_t<difficultyinf_t>& difficulty_table() {
    return table_named<fld_table_t<difficultyinf_t>>("btDifficulty");
}
fld_table_t<mazeinf_t>& maze_table() {
    return table_named<fld_table_t<mazeinf_t>>("btMaze");
}
fld_table_t<captureinf_t>& capture_table() {
    return table_named<fld_table_t<captureinf_t>>("btCapture");
}
fld_table_t<deviltryinf_t>& deviltry_table() {
    return table_named<fld_table_t<deviltryinf_t>>("btDeviltry");
}
fld_table_t<removerinf_t>& remover_table() {
    return table_named<fld_table_t<removerinf_t>>("btRemover");
}
fld_table_t<racenoinf_t>& raceno_table() {
    return table_named<fld_table_t<racenoinf_t>>("btRaceNo");
}
fld_table_t<expansioninf_t, fld_no_operate>& expansion_table() {
    return table_named<fld_table_t<expansioninf_t, fld_no_operate>>("btExpansion");
}
fld_table_t<droppedinf_kaeraz1_t>& dropped_kaeraz1_table() {
    return table_named<fld_table_t<droppedinf_kaeraz1_t>>("btDroppedkaeraz1");
}
fld_table_t<droppedinf_kaeraz2_t>& dropped_kaeraz2_table() {
    return table_named<fld_table_t<droppedinf_kaeraz2_t>>("btDroppedkaeraz2");
}
fld_table_t<droppedinf_kodoku1_t>& dropped_kodoku1_table() {
    return table_named<fld_table_t<droppedinf_kodoku1_t>>("btDroppedkodoku1");
}
fld_table_t<droppedinf_veryeasy_t>& dropped_veryeasy_table() {
    return table_named<fld_table_t<droppedinf_veryeasy_t>>("btDroppedveryeasy");
}
fld_table_t<droppedinf_easy_t>& dropped_easy_table() {
    return table_named<fld_table_t<droppedinf_easy_t>>("btDroppedeasy");
}
fld_table_t<droppedinf_normal_t>& dropped_normal_table() {
    return table_named<fld_table_t<droppedinf_normal_t>>("btDroppednormal");
}
fld_table_t<droppedinf_hard_t>& dropped_hard_table() {
    return table_named<fld_table_t<droppedinf_hard_t>>("btDroppedhard");
}
fld_table_t<droppedinf_nightmare_t>& dropped_nightmare_table() {
    return table_named<fld_table_t<droppedinf_nightmare_t>>("btDroppednightmare");
}
// The accessor and the data name both drop the suffix of the record type here, while the other
// drop tables carry it in all three places.
fld_table_t<droppedinf_nml_dungeon_t>& dropped_table() {
    return table_named<fld_table_t<droppedinf_nml_dungeon_t>>("btDropped");
}

// The result is a view into the table's bytes, not a copy of the record, so it must not be read
// after unload_master_tables. Test it before reading fields: the field reads of record_view_t add
// an offset to the pointer without checking it for null.
unitinf_t find_unitinf(std::int32_t id) {
    return unit_table().find(id);
}
skillinf_t skillinf_by_id(std::int32_t id) {
    return skill_table().find(id);
}
conditioninf_t conditioninf_by_id(std::int32_t id) {
    return condition_table().find(id);
}
floorinf_t floorinf_by_id(std::int32_t id) {
    return floor_table().find(id);
}
growinf_t growinf_by_id(std::int32_t id) {
    return grow_table().find(id);
}
captureinf_t captureinf_by_key(std::int32_t key) {
    return capture_table().find(key);
}

// The overloads let code that knows just the record type reach the hold_of of the matching table,
// which is asked with the address of the record's first byte. The shared_ptr<const void> keeps the
// table type out of the holder's own type.
std::shared_ptr<const void> table_hold(const unitinf_t& record) {
    return unit_table().hold_of(record.bytes());
}
std::shared_ptr<const void> table_hold(const skillinf_t& record) {
    return skill_table().hold_of(record.bytes());
}
std::shared_ptr<const void> table_hold(const passiveinf_t& record) {
    return passive_table().hold_of(record.bytes());
}
std::shared_ptr<const void> table_hold(const conditioninf_t& record) {
    return condition_table().hold_of(record.bytes());
}

// Data that depends on the tables goes first, then the tables, then the cached difficulty record.
// Plain views handed out earlier by the lookups are not cleared here, so their holders must drop
// them.
void unload_master_tables() {
    // The deviltry sets point into "btDeviltry"; the battle parameters
    // are read anew with the tables.
    release_deviltry_sets();
    release_param_store();
    // A new table must be added to this list by hand, or this function leaves it loaded. Each
    // entry calls the accessor, so a table that was never used gets its object made here. The
    // common base fld_t lets tables of different record and order types share one array.
    fld_t* const tables[] = {&unit_table(),
                             &grow_table(),
                             &level_table(),
                             &skill_table(),
                             &master_table(),
                             &shop_table(),
                             &exchange_table(),
                             &floor_table(),
                             &passive_table(),
                             &condition_table(),
                             &difficulty_table(),
                             &maze_table(),
                             &capture_table(),
                             &deviltry_table(),
                             &remover_table(),
                             &expansion_table(),
                             &dropped_kaeraz1_table(),
                             &dropped_kaeraz2_table(),
                             &dropped_kodoku1_table(),
                             &dropped_veryeasy_table(),
                             &dropped_easy_table(),
                             &dropped_normal_table(),
                             &dropped_hard_table(),
                             &dropped_nightmare_table(),
                             &dropped_table(),
                             &image_table(),
                             &charcode_table()};
    // The table objects are statics and outlive this loop, so references obtained from the
    // accessors stay valid; it is the record views that do not.
    for (fld_t* table : tables) fld_unload(*table);
    // The cached current difficulty record lies in "btDifficulty".
    reset_current_difficulty();
}

}  // namespace info
