// The placing actions' target preview.
#include "camp/actions/placing_preview.h"

#include "camp/core/system.h"
#include "data/data_io.h"
#include "data/records/master_tables.h"

namespace vessik::camp {
namespace {

// The action skills of the placing modes 0, 1 and 2.
constexpr std::int32_t kPlacingSkills[] = {0x10000020, 0x10000029, 0x1000002A};

}  // namespace

void add_placing_preview(system_t& system, const data::item_t& item, std::int32_t mode,
                         menu_node_t::captions_t& captions) {
    if (mode < 0 || mode > 2) return;
    const info::skillinf_t action = info::skillinf_by_id(kPlacingSkills[mode]);
    if (!action) return;
    // A consumable that stacks carries its own use to where it lands.
    const info::skillinf_t carried = !item.is_equipment() && item.is_stackable()
                                         ? info::skillinf_by_id(item.id)
                                         : info::skillinf_t{};
    system.add_caption(captions, system.io_raw->targets_for(action, carried ? &carried : nullptr));
}

}  // namespace vessik::camp
