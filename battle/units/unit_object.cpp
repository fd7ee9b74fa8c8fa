// Floor objects and units: ids, names and seeds.
#include "battle/units/unit_object.h"

#include <bit>

#include "battle/system/system.h"
#include "data/records/text_table.h"
#include "platform/win/clock.h"

namespace vessik::battle::unit {
namespace {

// Gives floor objects their ids, names and starting random state. unit_t::args_new takes a serial
// from the battle's counter, turns it into an id and picks the unit's seeds by that id, so the
// order of creation decides both; the unit_t constructor then copies the result. reseed_state
// later moves a state forward using the clock and this counter, which every reseed in the process
// shares.
std::uint32_t g_reseed_counter = 0;

}  // namespace

// Serials 2^24 apart share an id: 0x01000001 gives 0x20000001, just as 1 does.
std::uint32_t object_id(std::int32_t serial) {
    return (static_cast<std::uint32_t>(serial) & 0x00FFFFFFu) | 0x20000000u;
}

std::uint32_t next_object_id(std::int32_t& serial_counter) {
    return object_id(serial_counter++);
}

// Both records start out equal; derived kinds can replace only the current one, so the base record
// keeps the original.
object_t::object_t(const object_args_t& args)
    : current_record_(args.record),
      system_(args.system),
      id_(args.id),
      attachment_(args.attachment),
      base_record_(args.record) {}

object_t::~object_t() = default;

void object_t::push_to_actor(const std::shared_ptr<void>& object) const {
    if (object && system_ != nullptr) system_->ui().attach_to_actor(id_, object);
}

std::string object_t::name_text() const {
    if (!current_record_) return {};
    return data::text_table().get(1, current_record_.id()).c_str();
}

// The fallback uses the base record, so it stays the same after a form change; without a base
// record it is "R(0)".
std::string object_t::log_name() const {
    std::string name = name_text();
    if (!name.empty()) return name;
    return "R(" + std::to_string(base_record_ ? base_record_.id() : 0) + ")";
}

std::string ltrap_t::display_name() const {
    if (rem == kUnlimitedTurns) return name_text();
    return name_text() + "(" + std::to_string(rem) + ")";
}

void reseed_state(engine64_t& state) {
    const std::uint32_t t = win::TimeGetTime();
    // The counter sets apart reseeds within one clock tick. With counter 5 and t = 550 the sum is
    // 15, so 2 steps; a result of 0 leaves the state as it was.
    const std::uint32_t steps = (g_reseed_counter++ + t / 55) % 13;
    state.discard(steps);
}

void set_reseed_counter_for_testing(std::uint32_t value) {
    g_reseed_counter = value;
}

// size_ is declared before area_, whose ends are computed from it, so that order must stay.
unit_t::unit_t(const unit_args_t& args)
    : object_t(args),
      size_(args.record ? args.record.size() : 1),
      area_{args.cell.x, args.cell.y, args.cell.x + size_, args.cell.y + size_},
      direction_(args.direction),
      flags_(args.flags),
      controllers_(args.controllers),
      general_(args.general),
      hug_(args.hug) {
    seeds = args.seeds;
}

void unit_t::place(const area_t& area, std::int32_t direction) {
    // Compared before area_ is overwritten. Only the first corner counts, so turning on the spot
    // does not move the counter.
    if (system() != nullptr && (area.x0 != area_.x0 || area.y0 != area_.y0))
        ++system()->unit_map_changes;
    area_ = area;
    direction_ = direction;
}

unit_args_t unit_t::args_new(system_t* system, std::int32_t& serial_counter,
                             const info::unitinf_t& record, cell_t cell, std::int32_t direction,
                             const seed_t& seed, std::uint32_t flags) {
    unit_args_t args;
    args.system = system;
    args.id = next_object_id(serial_counter);
    args.record = record;
    args.cell = cell;
    args.direction = direction;
    args.flags = flags;
    const std::uint32_t id = args.id;
    // For id 0x20000001, id / 7 is 76695844, so high is seed[0] rotated by 4; id % 4 is 1 and id %
    // 31 is 17, so low is seed[1] rotated by 17.
    args.seeds.high = std::rotl(seed[(id / 7) % 4], static_cast<int>((id / 7) % 32));
    args.seeds.low = std::rotl(seed[id % 4], static_cast<int>(id % 31));
    // Rotation never turns a nonzero word into 0, so this happens only when both chosen seed words
    // are 0.
    if (args.seeds.high == 0 && args.seeds.low == 0) {
        args.seeds.high = kDefaultEngineHigh;
        args.seeds.low = kDefaultEngineLow;
    }
    return args;
}

}  // namespace vessik::battle::unit
