// The main window's device and shell hooks.
#include "app/shell_services.h"

namespace app {
namespace {
shell_services_t g_services;
}  // namespace

shell_services_t& shell_services() {
    return g_services;
}

void reset_shell_services_for_testing() {
    g_services = shell_services_t{};
}

}  // namespace app
