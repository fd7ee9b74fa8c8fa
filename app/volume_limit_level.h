// Moving a registered volume limit to another level.
#pragma once

#include <cstdint>

// Moves limit `id` (from AddVolumeLimit, app/volume_scale.h) to `level`,
// clamped to 0..1; nothing for an unknown id. Any thread.
void SetVolumeLimitLevel(std::int32_t id, double level);
