// The saved records of the units and floor objects of a battle: what each
// kind writes into its object of the battle record, and the objects built
// back from such a record under new ids. A record's kind follows from its
// "type" (units) or from its btUnit record's kind (floor objects).
#pragma once

#include <memory>

#include "data/records/unit_record.h"
#include "data/save/save_packer.h"
#include "vlib/doc_node.h"

namespace vessik::battle {

class system_t;
namespace unit {
class object_t;
class unit_t;
class lower_t;
}  // namespace unit

// Writes the object's keys into the open object scope: "unit" and "race",
// then the unit keys ("x" to "hug2", and "valet" or "npc") or the floor
// object keys ("x", "z", and a trap's or an item's own).
void save_object(unit::object_t& object, data::packer_t& object_scope);

// A unit or floor object of `record` made from its saved record, with the
// next id of the system's counter; null when the kind cannot be made.
std::shared_ptr<unit::unit_t> read_unit_record(system_t& system, const doc_node_t& saved,
                                               const info::unitinf_t& record);
std::shared_ptr<unit::lower_t> read_lower_record(system_t& system, const doc_node_t& saved,
                                                 const info::unitinf_t& record);

}  // namespace vessik::battle
