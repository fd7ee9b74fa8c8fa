// The hooks to the scenario player and the title and save-slot layer.
#include "app/game_services.h"

namespace app {
namespace {
game_services_t g_services;
}  // namespace

game_services_t& game_services() {
    return g_services;
}

void reset_game_services_for_testing() {
    g_services = game_services_t{};
}

}  // namespace app
