// The holder of the battle's backed-up resources.
#include "data/save/battle_resource_backup.h"

#include <utility>

namespace vessik::data {

std::shared_ptr<btl_backuped_resource_t> back_up_battle_resources(
    std::vector<std::shared_ptr<void>>& resources) {
    return std::make_shared<btl_backuped_resource_t>(std::exchange(resources, {}));
}

}  // namespace vessik::data
