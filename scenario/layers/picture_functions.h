// The bodies of the scenario's script functions for pictures, layers and
// effects (_frame, _effect, _patch, _preload_animepage, _apply_animepage,
// _setanime, _playanime, _sprite, _trans, _stand), taking their values by
// meaning; the script binding checks and converts the arguments. An empty
// layer name means the default layer: the sprite or stand made last. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/sprites/layer_command_record.h"

namespace scenario_functions {

// The layer an empty layer name means.
std::string& default_layer_name();
// The commands _effect collects until its kind 0 hands them to a layer.
std::vector<layer_command_t>& pending_layer_commands();

// Gives the current message window the frame sprite `frame_name` and the
// background picture `background` (see message_window_t). Unless `force`,
// the same two names again change nothing. Otherwise both windows lose their
// frame sprite, background plane and layout, and the button bar its sprites,
// so that the next draw makes them anew.
void frame(const std::string& frame_name, const std::string& background, bool force);

// The arguments of _effect: kind 0 applies the pending commands to the
// first layer whose name begins with `text` (trunc(p) chooses: below 1
// instead of the layer's own commands, 1 before them, 2 after them, above 2
// the pending commands are dropped); any other kind
// adds one command, its values p and q given as fractions of the design
// screen (1280 x 720), turns, or colour parts as the kind needs. A time of
// 1000 and an ease of 1000 mean none.
struct effect_arguments_t {
    std::int32_t kind = 0;
    double p = 0, q = 0;
    double alpha = 0, red = 0, green = 0, blue = 0;
    std::string text{};
    double time = 0;
    double ease = 0;
};
void effect(const effect_arguments_t& arguments);

// Patches the picture ("visual\<picture>", or the rest after "..\") into
// the layer at (x, y), marking the picture seen in the title flags.
void patch(const std::string& picture, const std::string& layer, double x, double y);
// The index of the new page, or -1 without such a layer or picture.
std::int32_t preload_animepage(const std::string& picture, const std::string& layer, double x,
                               double y);
void apply_animepage(std::int32_t page, const std::string& layer);
void setanime(const std::string& script, const std::string& animation, const std::string& layer);
void playanime(const std::string& animation, const std::string& layer);

// A sprite layer of the sprite file (its name upper-cased) at (x, y) as
// fractions of the design screen, playing `motion` (looping when `loop`);
// an empty name is "sp0000", "sp0001", ... in turn.
void sprite(const std::string& name, const std::string& file, double x, double y,
            const std::string& motion, bool loop);
// Gives the first layer whose name begins with `layer` the rule picture
// "trans\<rule>" for a transition of `time` seconds, through the shader
// "transition" when one can be used and the time is positive; an empty rule
// ends the transition.
void trans(const std::string& layer, const std::string& rule, double time);
// Shows a stand figure (see ShowStand) with a fade of `time` seconds (0.3
// when negative; none while skipping, replaying or with "AdvEffectEnable"
// off); an empty picture at position 1 takes every stand away behind a
// fading capture of the screen. A position outside 0..10 places nothing: the
// name only becomes the default layer name, and the log says so.
void stand(const std::string& picture, std::int32_t position, double time, std::int32_t option);

// Empties the default layer name, the sprite counter and the pending
// commands (tests).
void reset_picture_functions_for_testing();

}  // namespace scenario_functions
