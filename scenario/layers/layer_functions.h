// The bodies of the scenario script functions for layers, the script's
// timing and links: colour, picture and copied layers, fast-forwarding,
// timed and strict waits, renaming, ordering, captures, removal and the link
// mode. The script bindings check and convert the arguments. An empty layer
// name means the layer addressed last (default_layer_name). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace scenario_functions {

// The arguments of _layer: an empty picture makes a colour layer of
// width x height design pixels (negative: 1280, 720); "#name" copies the
// layer name ("#" alone copies "BG"); any other picture is loaded from
// "visual" with width and height as its repeat counts (negative: 1). An
// empty layer name is "BG"; a negative priority is 0 for "BG", else 1.
struct layer_arguments_t {
    std::string picture{};
    std::string layer{};
    std::int32_t alpha = 0, red = 0, green = 0, blue = 0;
    std::int32_t priority = -1;
    double width = -1, height = -1;
};
void layer(const layer_arguments_t& arguments);

// Advances the layers' commands and animations and the scene under the
// scenario by `time` seconds at once; during the replay only adds it to
// the replay's command total.
void skip(double time);

// With a layer name, 2 while its layer (else its sprite) has commands, 1
// when it has none, 0 when there is no such layer. With the empty name,
// the script waits `time` seconds (none while replaying or with effects
// off; 1 ms while skipping) and the result is 0. Either way the shown page
// ends; `clear` also empties the snapshot's scene text.
std::int32_t wait(const std::string& layer, double time, bool clear);

// The script waits until `until` on the elapsed-time clock (none while
// replaying or with effects off). `report` makes the wait's outcome
// readable as system flag 22: -1 when it was cut short or had no deadline.
void strict_wait(double until, bool report);

// Renames the entry (and its layer or sprite); nothing without one.
void rename(const std::string& layer, const std::string& name);
// With `block` the entry's short effects hold back the save snapshot.
void block_thumbnail(const std::string& layer, bool block);
// Captures the scene (or the layer `source`) at `scale` into the layer
// (empty: "BG"; negative priority: 1); with a positive `interval` the
// capture is made again every interval seconds while the layer exists.
void capture(const std::string& layer, const std::string& source, std::int32_t priority,
             double scale, double interval);
// Requests the save snapshot, then removes the layer; the empty name removes
// every layer and makes the clear colour opaque black again.
void clear(const std::string& layer);
// Sets the priority when it is 0 or more.
void priority(const std::string& layer, std::int32_t priority);

// Whether a link of that sprite exists (any link for the empty name).
bool haslink(const std::string& name);

}  // namespace scenario_functions
