// The chance of one capture attempt on a unit.
#pragma once

#include <cstdint>

#include "data/records/capture_record.h"

namespace vessik::battle::logic {

// The chance, in [0, 1] or NaN, that one attempt captures a unit of
// `record` with `hp` of `max_hp` hit points after `attempts` attempts
// (this one included); `threshold` is the HP share (btConfig real 26) at
// or below which the unit counts as weakened.
//
// Stand-in: the record's chance words (bytes 12 to 27) and how the attempt
// count enters are not known yet. Until they are, a weakened unit (HP at
// most the threshold share, or below 1) is captured at the record's
// auto-capture chance and any other unit not at all; the attempt limit
// still captures on its own.
double capture_chance(double threshold, const info::captureinf_t& record, std::int32_t attempts,
                      double hp, double max_hp);

}  // namespace vessik::battle::logic
