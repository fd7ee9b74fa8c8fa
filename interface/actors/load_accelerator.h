// Model-load sharing for the actors of a battle.
#pragma once

#include <memory>
#include <vector>

namespace vessik::Interface {

// Appends an owner of the program-wide model-load accelerator to `owners`,
// making a new accelerator when none lives: while any owner keeps it, the
// model figures that actors load share one model reader.
void keep_load_accelerator(std::vector<std::shared_ptr<void>>& owners);

}  // namespace vessik::Interface
