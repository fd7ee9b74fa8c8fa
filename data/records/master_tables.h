// The master tables of the game data, one process-wide object per table,
// each loaded on its first use (data\<name>, an FLD container) and released
// by unload_master_tables, which the reset for a new or loaded game calls.
#pragma once

#include <cstdint>

#include "data/records/capture_record.h"
#include "data/records/condition_record.h"
#include "data/records/deviltry_record.h"
#include "data/records/difficulty_record.h"
#include "data/records/drop_record.h"
#include "data/records/fld_typed_table.h"
#include "data/records/floor_record.h"
#include "data/records/grow_record.h"
#include "data/records/master_record.h"
#include "data/records/passive_record.h"
#include "data/records/shop_record.h"
#include "data/records/skill_record.h"
#include "data/records/small_records.h"
#include "data/records/unit_record.h"

namespace info {

fld_table_t<unitinf_t>& unit_table();                                                // "btUnit"
fld_table_t<growinf_t>& grow_table();                                                // "btGrow"
fld_table_t<levelinf_t, fld_no_operate>& level_table();                              // "btLevel"
fld_table_t<skillinf_t>& skill_table();                                              // "btSkill"
fld_table_t<masterinf_t>& master_table();                                            // "btMaster"
fld_table_t<shopinf_t>& shop_table();                                                // "btShop"
fld_table_t<exchangeinf_t>& exchange_table();                                        // "btExchange"
fld_table_t<floorinf_t, floorinf_t::fld_less, floorinf_t::modify_t>& floor_table();  // "btFloor"
fld_table_t<passiveinf_t>& passive_table();                                          // "btPassive"
fld_table_t<conditioninf_t>& condition_table();                  // "btCondition"
fld_table_t<difficultyinf_t>& difficulty_table();                // "btDifficulty"
fld_table_t<mazeinf_t>& maze_table();                            // "btMaze"
fld_table_t<captureinf_t>& capture_table();                      // "btCapture"
fld_table_t<deviltryinf_t>& deviltry_table();                    // "btDeviltry"
fld_table_t<removerinf_t>& remover_table();                      // "btRemover"
fld_table_t<racenoinf_t>& raceno_table();                        // "btRaceNo"
fld_table_t<expansioninf_t, fld_no_operate>& expansion_table();  // "btExpansion"
fld_table_t<droppedinf_kaeraz1_t>& dropped_kaeraz1_table();      // "btDroppedkaeraz1"
fld_table_t<droppedinf_kaeraz2_t>& dropped_kaeraz2_table();      // "btDroppedkaeraz2"
fld_table_t<droppedinf_kodoku1_t>& dropped_kodoku1_table();      // "btDroppedkodoku1"
fld_table_t<droppedinf_veryeasy_t>& dropped_veryeasy_table();    // "btDroppedveryeasy"
fld_table_t<droppedinf_easy_t>& dropped_easy_table();            // "btDroppedeasy"
fld_table_t<droppedinf_normal_t>& dropped_normal_table();        // "btDroppednormal"
fld_table_t<droppedinf_hard_t>& dropped_hard_table();            // "btDroppedhard"
fld_table_t<droppedinf_nightmare_t>& dropped_nightmare_table();  // "btDroppednightmare"
fld_table_t<droppedinf_nml_dungeon_t>& dropped_table();          // "btDropped"

// Lookups by key; a null view when the table has no such record.
unitinf_t find_unitinf(std::int32_t id);
skillinf_t skillinf_by_id(std::int32_t id);
conditioninf_t conditioninf_by_id(std::int32_t id);
floorinf_t floorinf_by_id(std::int32_t id);
growinf_t growinf_by_id(std::int32_t id);
captureinf_t captureinf_by_key(std::int32_t key);

// Releases every table of the game data except "btRaceNo", which stays
// loaded for the whole run once used.
void unload_master_tables();

}  // namespace info
