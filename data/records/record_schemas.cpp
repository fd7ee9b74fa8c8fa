// The record layouts of the master tables by data name.
#include "data/records/record_schemas.h"

#include "data/records/actor_record.h"
#include "data/records/effect_records.h"
#include "data/records/field_record.h"
#include "data/records/image_records.h"
#include "data/records/master_tables.h"
#include "data/records/room_record.h"
#include "data/records/voice_record.h"

namespace {

template <typename T>
constexpr record_schema_t schema(const char* table) {
    return {table, T::kRecordSize, T::kFields};
}

constexpr record_schema_t kSchemas[] = {
    schema<info::unitinf_t>("btUnit"),
    schema<info::growinf_t>("btGrow"),
    schema<info::levelinf_t>("btLevel"),
    schema<info::skillinf_t>("btSkill"),
    schema<info::masterinf_t>("btMaster"),
    schema<info::shopinf_t>("btShop"),
    schema<info::exchangeinf_t>("btExchange"),
    schema<info::floorinf_t>("btFloor"),
    schema<info::passiveinf_t>("btPassive"),
    schema<info::conditioninf_t>("btCondition"),
    schema<info::difficultyinf_t>("btDifficulty"),
    schema<info::mazeinf_t>("btMaze"),
    schema<info::captureinf_t>("btCapture"),
    schema<info::deviltryinf_t>("btDeviltry"),
    schema<info::removerinf_t>("btRemover"),
    schema<info::racenoinf_t>("btRaceNo"),
    schema<info::expansioninf_t>("btExpansion"),
    schema<info::droppedinf_t>("btDroppedkaeraz1"),
    schema<info::droppedinf_t>("btDroppedkaeraz2"),
    schema<info::droppedinf_t>("btDroppedkodoku1"),
    schema<info::droppedinf_t>("btDroppedveryeasy"),
    schema<info::droppedinf_t>("btDroppedeasy"),
    schema<info::droppedinf_t>("btDroppednormal"),
    schema<info::droppedinf_t>("btDroppedhard"),
    schema<info::droppedinf_t>("btDroppednightmare"),
    schema<info::droppedinf_t>("btDropped"),
    schema<info::imageinf_t>("btImage"),
    schema<info::charcodeinf_t>("btChCode"),
    schema<vessik::stratum::roominf_t>("btRoom"),
    schema<vessik::stratum::fieldinf_record_t>("btField"),
    schema<vessik::Interface::actorinf_t>("btActor"),
    schema<vessik::Interface::singlyinf_t>("btSingly"),
    schema<vessik::Interface::effectinf_t>("btEffect"),
    schema<info::voice_record_layout_t>("btVoice"),
};

}  // namespace

std::span<const record_schema_t> master_record_schemas() {
    return kSchemas;
}

const record_schema_t* find_record_schema(std::string_view table) {
    for (const record_schema_t& entry : kSchemas)
        if (table == entry.table) return &entry;
    return nullptr;
}
