// The animated-model figures of the scenario: the program is built without
// the model library, so their script functions only keep the names the
// scripts rely on, mark the models seen and say once per call in the log that
// they do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Marks `model` seen in the title flags (unless it begins with "#"), logs
// that the model library is absent and makes `layer` ("BG" when empty) the
// default layer name.
void _l2d_layer(const std::string& model, const std::string& layer);

// An empty name with mode 1 takes every model figure away behind a fading
// capture of the screen (0.3 s for a negative time; none while the effects
// are off, skipping or replaying); anything else logs that the model library
// is absent and makes the name the default layer name.
void _l2d_stand(const std::string& name, std::int32_t mode, double time);
