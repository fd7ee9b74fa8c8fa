// The motion events: reading them from the figure data and firing them.
#include "figure/figure_events.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_input/sound_by_name.h"
#include "figure/accessories.h"
#include "figure/doc_values.h"
#include "figure/figure.h"
#include "figure/figure_services.h"

namespace vessik::puppet {

using namespace doc_values;

void sound_t::fire(puppet_t*, implement_t&) const {
    // The playback runs on by itself; its handle is not kept.
    PlaySoundByName(name.c_str(), volume);
}

// The event is dropped silently when the figure has no owner or no callback is set; calling an
// empty std::function would throw.
void callback_t::fire(puppet_t* owner, implement_t& figure) const {
    if (owner != nullptr && figure.event_callback) figure.event_callback(*owner, id, value);
}

// An index outside the record's locater names, such as the -1 that read_events stores for an
// absent frame, makes no puffs. The locater lives only for this call, so the puffs get the
// position the frame has at the moment of firing.
void smoke_t::fire(puppet_t*, implement_t& figure) const {
    if (frame < 0 || static_cast<std::size_t>(frame) >= figure.record->locater_names.size()) return;
    const std::unique_ptr<locater_t> locater =
        figure.make_locater(figure.record->locater_names[frame]);
    smoke_puffs_i* puffs = smoke_puffs();
    if (!locater || puffs == nullptr) return;
    const gpu::Vector3 position = locater->position();
    // The puffs belong to the figures' draw layer.
    effect_engine_i* engine = effect_engine();
    // The previous layer setting is kept and put back after the spawn, so effects made later by
    // others are not drawn on the figures' layer.
    const bool was = engine != nullptr && engine->set_figure_layer(true);
    // The figure's scale enters twice, through size_x and size_y: an event scale of 3 with scale
    // 2, scale_x 1 and scale_y 0.5 gives 3 * 2 * 1 = 6.
    puffs->SpawnSmokePuffsDefault(position, scale * figure.size_x() * figure.size_y(), alternative);
    if (engine != nullptr) engine->set_figure_layer(was);
}

// The show tokens are stored in the current player's motion record, so they go with the motion if
// no hide event drops them first.
void show_accessory_t::fire(puppet_t*, implement_t& figure) const {
    if (!figure.player) return;
    motion_record_t& record = figure.player->record();
    for (const std::int32_t index : indices) {
        if (index < 0) continue;
        const auto slot = static_cast<std::size_t>(index);
        // Slots skipped over stay null: index 3 on an empty list makes four entries, the first
        // three without a token.
        if (record.tokens.size() <= slot) record.tokens.resize(slot + 1);
        // A slot already shown by this motion keeps its token, so a repeated show event adds no
        // second request.
        if (record.tokens[slot]) continue;
        record.tokens[slot] = std::make_shared<std::int32_t>(1);
        if (slot < figure.accessories.size() && figure.accessories[slot])
            figure.accessories[slot]->add_request(record.tokens[slot]);
    }
}

// Drops only tokens this motion made itself. Without a record there is nothing to drop, and a slot
// that was reset can be shown again by a later event of the same motion.
void hide_accessory_t::fire(puppet_t*, implement_t& figure) const {
    if (!figure.player || !figure.player->motion_record) return;
    auto& tokens = figure.player->motion_record->tokens;
    for (const std::int32_t index : indices)
        if (index >= 0 && static_cast<std::size_t>(index) < tokens.size()) tokens[index].reset();
}

void begin_locus_t::fire(puppet_t*, implement_t& figure) const {
    begin_locus(figure, slot, param);
}

// Fields are read by position counted from `first`; one that is absent or of the wrong type keeps
// the default of locus_param_t.
locus_param_t read_locus_param(const doc_node_t& array, std::size_t first) {
    locus_param_t param;
    const auto at = [&](std::size_t k) { return array.at(first + k); };
    param.life = double_or(at(0), param.life);
    if (is_number(at(1))) {
        // A colour may also be written as a signed number; the cast keeps its low 32 bits, so -1
        // becomes 0xFFFFFFFF.
        if (const auto colour = doc_get_uint(at(1)))
            param.colour = *colour;
        else if (const auto signed_colour = doc_get_int64(at(1)))
            param.colour = static_cast<std::uint32_t>(*signed_colour);
    }
    param.alpha = float_or(at(2), param.alpha);
    param.fade_curve = int_or(at(3), param.fade_curve);
    param.fade_time = double_or(at(4), param.fade_time);
    param.grow_curve = int_or(at(5), param.grow_curve);
    param.grow_time = double_or(at(6), param.grow_time);
    param.grow_factor = float_or(at(7), param.grow_factor);
    // At least one step, even when the data says 0 or less.
    param.steps = std::max(1, int_or(at(8), param.steps));
    if (const auto texture = text_of(at(9))) param.texture = *texture;
    if (const auto mode = int_of(at(10))) param.mode = *mode;
    if (is_number(at(11))) param.repeat = float_or(at(11), 1.0f);
    return param;
}

// Each row is kind, time, then the arguments of that kind. Rows that cannot be used are skipped
// without stopping the rest.
events_t read_events(const doc_node_t& table) {
    events_t events;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const doc_node_t event = table.at(i);
        if (event.size() < 2) continue;
        const std::optional<std::int32_t> kind = int_of(event.at(0));
        const double time = double_or(event.at(1), std::numeric_limits<double>::quiet_NaN());
        // NaN marks a missing time and must not become a key, since it compares false with every
        // number and would break the ordering by time.
        if (!kind || std::isnan(time)) continue;
        std::unique_ptr<event_t> made;
        switch (*kind) {
            case 0:
                made = std::make_unique<sound_t>(text_of(event.at(2)).value_or(std::string()),
                                                 float_or(event.at(3), 1.0f));
                break;
            case 1:
                made = std::make_unique<callback_t>(int_or(event.at(2), 0),
                                                    double_or(event.at(3), 0.0));
                break;
            case 2:
                // The fifth element counts by its presence: whatever non-null value it has selects
                // the alternative puffs.
                made =
                    std::make_unique<smoke_t>(int_or(event.at(2), -1), float_or(event.at(3), 0.0f),
                                              event.size() > 4 && !is_null(event.at(4)));
                break;
            case 4:
            case 5: {
                std::vector<std::int32_t> indices;
                for (std::size_t k = 2; k < event.size(); ++k) {
                    // -1 stands for an unreadable index and is left out, so arguments 2, null, 3
                    // give the slots 2 and 3. Other negative values stay in the list and are
                    // passed over on firing.
                    const std::int32_t index = int_or(event.at(k), -1);
                    if (index != -1) indices.push_back(index);
                }
                if (*kind == 4)
                    made = std::make_unique<show_accessory_t>(std::move(indices));
                else
                    made = std::make_unique<hide_accessory_t>(std::move(indices));
                break;
            }
            case 6:
                // The slot is element 2, so the locus fields start at 3: life is element 3 and
                // colour element 4.
                made = std::make_unique<begin_locus_t>(
                    int_or(event.at(2), -1),
                    std::make_shared<const locus_param_t>(read_locus_param(event, 3)));
                break;
            default:
                break;
        }
        // A kind without a case, such as 3, leaves `made` null and adds nothing.
        if (made) events.emplace(time, std::move(made));
    }
    return events;
}

}  // namespace vessik::puppet
