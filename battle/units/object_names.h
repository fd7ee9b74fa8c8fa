// The names of units and floor objects put into message texts, each in the
// colour of what it names.
#pragma once

#include "data/records/text_markup.h"

namespace vessik::battle::unit {

class unit_t;
class lower_t;

// The unit's name into "<unit>": "[80ffff]" for a party unit (flag byte 0),
// else "[ff8000]" when flag byte 1 is set, else "[]".
data::text_builder_t& append_colored_name(data::text_builder_t& builder, const unit_t& unit);
// A floor item's label with its count; a trap's name into "<trap>" in
// "[40ff40]"; an item record's into "<item>" (then "<item2>") in
// "[ffff40]"; anything else into "<unit>" without colour.
data::text_builder_t& append_lower_name(data::text_builder_t& builder, const lower_t& object);

}  // namespace vessik::battle::unit
