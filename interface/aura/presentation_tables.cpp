// Lookups in the presentation tables.
#include "interface/aura/presentation_tables.h"

namespace vessik::Interface {

// Keeps the two record tables behind function-local statics, each built at the first call of its
// accessor; the lookups and the unload all go through these accessors and so share one instance.
singly_table_t& singly_table() {
    static singly_table_t table("btSingly");
    return table;
}

effect_table_t& effect_table() {
    static effect_table_t table("btEffect");
    return table;
}

singlyinf_t find_singlyinf(std::int32_t id) {
    return singly_table().find(id);
}

effectinf_t find_effectinf(std::int32_t id) {
    return effect_table().find(id);
}

void unload_presentation_tables() {
    fld_unload(singly_table());
    fld_unload(effect_table());
}

}  // namespace vessik::Interface
