// The resolver's own action classes and their constructors.
#include "battle/action_classes.h"

#include <array>

#include "platform/win/byte_order.h"

namespace vessik::battle::logic {

namespace {

using row_bytes_t = std::array<std::uint8_t, info::skillinf_t::kRecordSize>;

row_bytes_t row_of_kind(std::int32_t kind) {
    row_bytes_t bytes{};
    win::WriteLe32(bytes.data() + 28, static_cast<std::uint32_t>(kind));
    return bytes;
}

}  // namespace

bool inflict_t::global_before_compute(target_list_t& /*targets*/) {
    return false;
}

bool bad_condition_t::global_after_compute(target_list_t& /*targets*/,
                                           std::int32_t /*reach_state*/) {
    return false;
}

bool hug_condition_t::global_after_compute(target_list_t& /*targets*/,
                                           std::int32_t /*reach_state*/) {
    return false;
}

info::skillinf_t bad_condition_record() {
    static const row_bytes_t row = row_of_kind(kBadConditionKind);
    return info::skillinf_t(row.data());
}

info::skillinf_t hug_condition_record() {
    static const row_bytes_t row = row_of_kind(kHugConditionKind);
    return info::skillinf_t(row.data());
}

info::skillinf_t auto_capture_record() {
    static const row_bytes_t row = row_of_kind(kAutoCaptureKind);
    return info::skillinf_t(row.data());
}

std::unique_ptr<action_t> new_inflict(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill) {
    return std::make_unique<inflict_t>(act, user, identified_items, use, effect, skill);
}

std::unique_ptr<action_t> new_nothing(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill) {
    return std::make_unique<nothing_t>(act, user, identified_items, use, effect, skill);
}

std::unique_ptr<action_t> new_bad_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill) {
    return std::make_unique<bad_condition_t>(act, user, identified_items, use,
                                             bad_condition_record(), skill);
}

std::unique_ptr<action_t> new_hug_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill) {
    return std::make_unique<hug_condition_t>(act, user, identified_items, use,
                                             hug_condition_record(), skill);
}

std::unique_ptr<action_t> new_auto_capture(act::action_t* act, participant_t* user,
                                           identified_items_t* identified_items, use_context_t* use,
                                           info::skillinf_t skill, std::uint8_t attacked) {
    return std::make_unique<auto_capture_t>(act, user, identified_items, use, auto_capture_record(),
                                            skill, attacked);
}

}  // namespace vessik::battle::logic
