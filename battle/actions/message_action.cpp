// The message action and its pending arguments (see the header).
#include "battle/actions/message_action.h"

#include <algorithm>
#include <string>
#include <utility>

#include "battle/logic/logic_log.h"
#include "battle/resolver/use_context.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "core/elapsed_clock.h"
#include "data/items/item_labels.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle {
namespace {

std::vector<message_argument_t> g_arguments;

// The label options of an item the camp sent away: names as in the short
// label, with its colour and its plus value.
constexpr data::item_label_options_t kSentItemLabel{/*name_index=*/0,
                                                    /*first_kind7=*/5,
                                                    /*first_kind8=*/10,
                                                    /*next_kind7=*/3,
                                                    /*next_kind8=*/8,
                                                    /*with_colour=*/true,
                                                    /*with_bonus=*/true,
                                                    /*as_identified=*/false};

std::uint32_t top_byte(std::int32_t id) {
    return static_cast<std::uint32_t>(id) >> 24;
}

}  // namespace

std::vector<message_argument_t>& message_arguments() {
    return g_arguments;
}

void clear_message_arguments() {
    g_arguments.clear();
}

void register_item_message(std::int32_t owner, std::int32_t key, const data::item_t& item) {
    if (item.master == nullptr) return;
    message_argument_t argument;
    argument.stamp = elapsed_clock();
    argument.owner = owner;
    argument.key = key;
    argument.slot = data::kSlotItem;
    argument.colour = data::kColourItem;
    argument.text = data::text_from_cstr(data::item_label_text(item, kSentItemLabel).c_str());
    const auto at = std::upper_bound(
        g_arguments.begin(), g_arguments.end(), argument.stamp,
        [](double stamp, const message_argument_t& entry) { return stamp < entry.stamp; });
    g_arguments.insert(at, std::move(argument));
}

namespace logic {
namespace {

// Whether `argument` belongs to `unit`: by its data id, or by its battle
// object id.
bool owned_by(const message_argument_t& argument, const unit::unit_t& unit) {
    const std::uint32_t band = top_byte(argument.owner);
    if (band == 0x00) return argument.owner == unit.base_record().id();
    if (band == 0x20) return static_cast<std::uint32_t>(argument.owner) == unit.id();
    return false;
}

// Whether `argument` waits for this use: its item or skill id, or the
// effect row itself.
bool keyed_to(const message_argument_t& argument, const use_context_t* use,
              const info::skillinf_t& effect) {
    const std::uint32_t band = top_byte(argument.key);
    if (band >= 0x02 && band <= 0x08)
        return use != nullptr &&
               (argument.key == use->item_id || (use->skill && argument.key == use->skill.id()));
    if (band == 0x10) return argument.key == effect.id();
    return false;
}

template <int N>
void push_at(act::action_t& act, act::text_t&& text) {
    push_show_log<N>(act, std::move(text));
}

void push_at_timing(act::action_t& act, std::int32_t timing, act::text_t&& text) {
    switch (timing) {
        case 0:
            return push_at<0>(act, std::move(text));
        case 1:
            return push_at<1>(act, std::move(text));
        case 2:
            return push_at<2>(act, std::move(text));
        case 3:
            return push_at<3>(act, std::move(text));
        case 4:
            return push_at<4>(act, std::move(text));
        case 6:
            return push_at<6>(act, std::move(text));
        case 7:
            return push_at<7>(act, std::move(text));
        case 8:
            return push_at<8>(act, std::move(text));
        default:
            return push_at<5>(act, std::move(text));
    }
}

}  // namespace

// An argument past its life is dropped before it is matched, so that an
// old one is never shown.
bool message_t::global_before_compute(target_list_t& /*targets*/) {
    const std::int32_t text = effect.param(0);
    if (text == 0) return false;
    data::text_builder_t line = data::text_table().plain(text);
    const double oldest = elapsed_clock() - kMessageArgumentLife;
    const unit::unit_t& unit = *user->unit;
    std::erase_if(g_arguments, [&](const message_argument_t& argument) {
        if (argument.stamp <= oldest) return true;
        if (!owned_by(argument, unit) || !keyed_to(argument, use, effect)) return false;
        line.set_slot(argument.slot, argument.text.c_str(), argument.colour.c_str());
        return true;
    });
    unit::append_colored_name(line, unit);
    push_at_timing(*act, effect.param(2), line.to_text());
    return true;
}

}  // namespace logic
}  // namespace vessik::battle
