// Calls from the title's gallery items into their scripts.
#include "scenario/title/title_gallery.h"

#include <optional>
#include <string>
#include <vector>

#include "scenario/player/scenario_host.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_menu.h"
#include "script/lua_script.h"
#include "vlib/path_table.h"

namespace {

// The parts of the item, or nothing for an item that does not exist.
std::optional<std::vector<std::string>> ItemParts(std::int32_t item) {
    // A negative index is rejected before the cast, which would otherwise turn it into a huge
    // position. The result is also nothing when the item's text splits into more than eight parts,
    // so both callers treat such an item like a missing one.
    const title_flags_t& flags = title_flags();
    if (item < 0 || static_cast<std::size_t>(item) >= flags.items.size()) return std::nullopt;
    return SplitTitleFlagItem(flags.items[static_cast<std::size_t>(item)]);
}

}  // namespace

void CallVisual(std::int32_t item) {
    const std::optional<std::vector<std::string>> parts = ItemParts(item);
    CLuaScript* host = GetScriptHost();
    if (!parts || host == nullptr) return;
    const std::string path = CPathTable::Get(path_category::kScript, "title_cg");
    if (!host->HasScriptLabel(path.c_str(), "normal")) return;
    // An empty part list or an empty first part falls back to "normal", which the test above has
    // already found in the script.
    const std::string first = parts->empty() ? std::string() : parts->front();
    const bool own = !first.empty() && host->HasScriptLabel(path.c_str(), first);
    CallScenarioScript(path.c_str(), own ? first.c_str() : "normal");
}

// The item comes from the shared menu state, not from an argument, so that state must still name
// the item whose part was picked.
void MeCall(std::int32_t part, const char* label) {
    const std::optional<std::vector<std::string>> parts = ItemParts(title_menu_state().item);
    if (!parts || part < 0 || static_cast<std::size_t>(part) >= parts->size()) return;
    const std::string script =
        CPathTable::Get(path_category::kScript, (*parts)[static_cast<std::size_t>(part)].c_str());
    CallScenarioScript(script.c_str(), label);
}
