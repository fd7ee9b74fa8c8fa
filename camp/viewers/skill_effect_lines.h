// The short summary of what a skill does, written right-aligned at the top
// of the balloon: a coloured effect name with its multiplier and flat
// bonus, one line per distinct effect, equal lines merged with a count.
#pragma once

#include <string>

#include "camp/viewers/balloon_viewer.h"
#include "data/records/skill_record.h"

namespace vessik::camp {

// The line of one effect record (empty for kinds that make no line). With
// hide_numbers the rate reads as 100 % and the flat and outer values are
// left out.
std::string effect_line_text(const info::skillinf_t& effect, bool hide_numbers);

// Writes the skill's lines into the content, from row 1 down.
void skill_effect_lines(balloon_viewer_t& viewer, const balloon_viewer_t::handle_t& content,
                        const info::skillinf_t& skill, bool hide_numbers);

}  // namespace vessik::camp
