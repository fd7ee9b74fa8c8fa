// The tree of everything that stands on a battle floor: floor objects that
// are not units (stop markers, traps and zones, items lying on the floor)
// and the fighting units. The battle owns each object through a shared
// pointer; every other holder keeps a weak pointer or the object's id.
//
// The unit kinds (player, companions, computer units, enemies) and their
// stats, passives and conditions derive from unit_t where they are built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/seeding.h"
#include "data/unit_record.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::unit {

// Object ids: the battle's serial (its low 24 bits) with 0x20000000; the
// first object of a battle is 0x20000001.
std::uint32_t object_id(std::int32_t serial);
// Takes the next serial of the battle's counter and makes its id.
std::uint32_t next_object_id(std::int32_t& serial_counter);

struct cell_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const cell_t&) const = default;
};

// A cell rectangle, ends exclusive.
struct area_t {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const area_t&) const = default;
};

// The construction record of every kind.
struct object_args_t {
    system_t* system = nullptr;
    std::uint32_t id = 0;
    info::unitinf_t record;
    std::shared_ptr<void> attachment;
    cell_t cell;
};

class object_t : public std::enable_shared_from_this<object_t> {
public:
    explicit object_t(const object_args_t& args);
    object_t(const object_t&) = delete;
    object_t& operator=(const object_t&) = delete;
    virtual ~object_t();

    // The text {1, current record's id}; empty when the table has none.
    virtual std::string name_text() const;
    virtual std::string display_name() const { return name_text(); }
    // The name text, or "R(%d)" of the base record's id when it is empty.
    virtual std::string log_name() const;
    virtual bool is_present() const { return true; }

    system_t* system() const { return system_; }
    std::uint32_t id() const { return id_; }
    const info::unitinf_t& base_record() const { return base_record_; }
    const info::unitinf_t& current_record() const { return current_record_; }
    const std::shared_ptr<void>& attachment() const { return attachment_; }

protected:
    info::unitinf_t current_record_;

private:
    system_t* system_;
    std::uint32_t id_;
    std::shared_ptr<void> attachment_;
    info::unitinf_t base_record_;
};

// A floor object that is not a unit: always one cell.
class lower_t : public object_t {
public:
    explicit lower_t(const object_args_t& args) : object_t(args), cell_(args.cell) {}
    cell_t& cell() { return cell_; }
    const cell_t& cell() const { return cell_; }

private:
    cell_t cell_;
};

// "rem" of a trap without a limit.
inline constexpr std::int32_t kUnlimitedTurns = 2147483647;

// A trap or zone.
class ltrap_t : public lower_t {
public:
    ltrap_t(const object_args_t& args, std::int32_t no, bool hidden, std::int32_t rem)
        : lower_t(args), hidden(hidden), rem(rem), no(no) {}
    // The name, followed by the remaining turns in parentheses when they
    // are limited.
    std::string display_name() const override;

    bool hidden;
    std::int32_t rem;
    std::int32_t no;
};

// The reseed of any 64-bit state; shares the counter with has_seeds_t.
void reseed_state(engine64_t& state);
// Puts the process-wide reseed counter back (tests).
void set_reseed_counter_for_testing(std::uint32_t value);

// Seeds of a unit: its own 64-bit state and the reseed that stirs it by
// the millisecond clock.
class has_seeds_t {
public:
    virtual ~has_seeds_t() = default;
    // Advances the state by (counter + t / 55) mod 13 steps, t the
    // millisecond clock and counter a process-wide count of reseeds.
    virtual void reseed() { reseed_state(seeds); }

    engine64_t seeds;
};

// The construction record of a unit.
struct unit_args_t : object_args_t {
    std::int32_t direction = 4;
    engine64_t seeds;
    std::uint32_t flags = 0;
    std::int32_t general = 0;
};

// A fighting unit; its kinds supply the rest.
class unit_t : public object_t, public has_seeds_t {
public:
    explicit unit_t(const unit_args_t& args);

    // The args of a new unit: the next id of the counter; seed high =
    // rotl(w[(id / 7) % 4], (id / 7) % 32), low = rotl(w[id % 4], id % 31);
    // both 0 give the engine's default state.
    static unit_args_t args_new(system_t* system, std::int32_t& serial_counter,
                                const info::unitinf_t& record, cell_t cell, std::int32_t direction,
                                const seed_t& seed, std::uint32_t flags);

    virtual double hp() const = 0;
    // Field 4 of the current record.
    virtual std::uint32_t figure_id() const { return current_record_.figure_id(); }

    std::int32_t size() const { return size_; }
    const area_t& area() const { return area_; }
    std::int32_t direction() const { return direction_; }
    std::uint32_t flags() const { return flags_; }

private:
    std::int32_t size_;
    area_t area_;
    std::int32_t direction_;
    std::uint32_t flags_;
    std::int32_t general_;
};

}  // namespace vessik::battle::unit
