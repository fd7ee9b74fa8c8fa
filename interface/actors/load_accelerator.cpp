// Model-load sharing over the figure loader's accelerator.
#include "interface/actors/load_accelerator.h"

#include "figure/figure.h"

namespace vessik::Interface {

void keep_load_accelerator(std::vector<std::shared_ptr<void>>& owners) {
    owners.push_back(puppet::keep_load_accelerator());
}

}  // namespace vessik::Interface
