// The script host's side of the scene core's script requests: the host's call
// frames, script names resolved in the script category and full collections
// of its Lua state.
#pragma once

namespace vessik::script {

// Registers the host with the scene core's script requests.
void register_core_script_host();
void unregister_core_script_host();

}  // namespace vessik::script
