// The item-use lists.
#include "camp/actions/item_use_menus.h"

#include "audio_input/sound_by_name.h"
#include "camp/core/system.h"
#include "data/data_io.h"
#include "data/data_store.h"
#include "data/text_table.h"

namespace vessik::camp {

std::optional<std::int32_t> used_item_t::find() const {
    if (floor_item) return -1;
    if (id == 0) return std::nullopt;
    const std::vector<data::item_t>& entries = data::sections().items.get().items;
    const auto size = static_cast<std::int32_t>(entries.size());
    const std::int32_t start = index >= 0 && index < size ? index : size;
    for (std::int32_t k = start; k < size; ++k)
        if (entries[static_cast<std::size_t>(k)].id == id) return k;
    for (std::int32_t k = 0; k < start; ++k)
        if (entries[static_cast<std::size_t>(k)].id == id) return k;
    return std::nullopt;
}

std::int32_t used_item_t::consume(io_t& io, std::int32_t found, const inputter::state_t& state,
                                  const data::item_t* before, const data::item_t& after) const {
    if (floor_item) return io.use_from_menu(*floor_item, state, before, &after);
    if (id == 0) return result::kNothing;
    return io.use_item(found, state, before, &after);
}

item_use_plugin_t::item_use_plugin_t(system_t& system, used_item_t used)
    : belongings_plugin_t(system), used(std::move(used)) {
    system.io_raw->auto_identify();
}

std::string item_use_plugin_t::title() {
    return data::text_table().get(1, used.item_id()).c_str();
}

bool appraise_menu_t::data_t::enabled() const {
    const data::item_t* target = entry();
    return target != nullptr && target->is_unidentified();
}

std::int32_t appraise_menu_t::data_t::decide(itemlike_menu_t&, widget::menu::menu_t::item_t&,
                                             const inputter::state_t& state, bool) const {
    std::int32_t result = result::kNothing;
    const std::optional<std::int32_t> found = used.find();
    data::item_list_t belongings = list();
    if (data::item_t* target = belongings.at(index); target != nullptr && found) {
        io_t& io = *system->io_raw;
        data::sections().items.mark_changed();
        io.identify(*target);
        const data::item_t identified = *target;
        result = used.consume(io, *found, state, /*before=*/nullptr, identified);
    }
    PlaySoundByName(result != result::kNothing ? "se001" : "se003");
    return result;
}

std::unique_ptr<itemlike_plugin_t> make_item_use_plugin(system_t& system, std::int32_t effect,
                                                        used_item_t used) {
    if (effect == appraise_menu_t::kEffect)
        return std::make_unique<appraise_menu_t::plugin_t>(system, std::move(used));
    return nullptr;
}

}  // namespace vessik::camp
