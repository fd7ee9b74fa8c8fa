// The events a motion fires while it plays: a sound, a notice to the
// figure's owner, smoke puffs at a frame, accessories shown or hidden, a
// trail locus begun; and how they are read from the figure data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "figure/anime.h"
#include "figure/figure_extras.h"

class doc_node_t;

namespace vessik::puppet {

class sound_t final : public event_t {
public:
    sound_t(std::string name, float volume) : name(std::move(name)), volume(volume) {}
    void fire(puppet_t* owner, implement_t& figure) const override;
    std::string name;
    float volume;
};

// Calls the figure's event callback with the owner, id and value.
class callback_t final : public event_t {
public:
    callback_t(std::int32_t id, double value) : id(id), value(value) {}
    void fire(puppet_t* owner, implement_t& figure) const override;
    std::int32_t id;
    double value;
};

// Smoke puffs at the frame named by entry `frame` of the figure's
// locater_names, sized by `scale` times the figure's drawing scales.
class smoke_t final : public event_t {
public:
    smoke_t(std::int32_t frame, float scale, bool alternative)
        : frame(frame), scale(scale), alternative(alternative) {}
    void fire(puppet_t* owner, implement_t& figure) const override;
    std::int32_t frame;
    float scale;
    bool alternative;
};

class sh_accessory_t : public event_t {
public:
    explicit sh_accessory_t(std::vector<std::int32_t> indices) : indices(std::move(indices)) {}
    std::vector<std::int32_t> indices;
};

// Puts a show token into the playing motion's record for each slot that has
// none; the accessory shows while its token lives.
class show_accessory_t final : public sh_accessory_t {
public:
    using sh_accessory_t::sh_accessory_t;
    void fire(puppet_t* owner, implement_t& figure) const override;
};

class hide_accessory_t final : public sh_accessory_t {
public:
    using sh_accessory_t::sh_accessory_t;
    void fire(puppet_t* owner, implement_t& figure) const override;
};

class begin_locus_t final : public event_t {
public:
    begin_locus_t(std::int32_t slot, std::shared_ptr<const locus_param_t> param)
        : slot(slot), param(std::move(param)) {}
    void fire(puppet_t* owner, implement_t& figure) const override;
    std::int32_t slot;  // accessory slot of the two ends; -1 the figure's own frames
    std::shared_ptr<const locus_param_t> param;
};

// Reads an event table: an array of [kind, time, ...] arrays. Arrays with
// fewer than two elements, a time that is not a number and kinds other than
// 0, 1, 2, 4, 5 and 6 are skipped; equal times keep their order.
events_t read_events(const doc_node_t& table);

// Reads locus parameters from the elements of `array` from `first` on; a
// missing or unreadable element keeps its default.
locus_param_t read_locus_param(const doc_node_t& array, std::size_t first);

}  // namespace vessik::puppet
