// The bodies of the scenario script functions for the message text: the
// texts of a page, the text font and colour, the speaker's name and the
// screen's clear colour. The script bindings check and convert the
// arguments. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace scenario_functions {

// Appends the text to the current window's texts of the page.
void text(const std::string& text);

// The arguments of _font: a scale of the base text size (one cell is
// trunc(base x 1.1)), a weight (negative: the copied font's), the styles,
// a face (empty: the settings' message font, which the window then follows)
// and the text colour's parts (low 8 bits each).
struct font_arguments_t {
    double scale = 1.0;
    std::int32_t weight = -1;
    bool italic = false, underline = false, strikeout = false;
    std::string face{};
    std::int32_t red = 255, green = 255, blue = 255;
};
void font(const font_arguments_t& arguments);

// Names the speaker of the current window: "#n" is global word n, a name
// beginning with "*" the empty name. Clears the window's name text and
// removes its face.
void name(const std::string& name);

// The scenario screen's clear colour: opaque, with the low 8 bits of each part.
void setbgcolor(std::int32_t red, std::int32_t green, std::int32_t blue);

}  // namespace scenario_functions
