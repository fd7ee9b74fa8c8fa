// The leave sequence.
#include "camp/core/leave.h"

#include <string>

#include "battle/system/auto_save.h"
#include "camp/core/scenario_links.h"
#include "camp/nodes/node.h"
#include "core/shell.h"
#include "data/records/text_table.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"
#include "vlib/path_table.h"

namespace vessik::camp {
namespace {

constexpr std::int32_t kLeaveNoticeText = 32;

void return_to_title(const std::weak_ptr<node_t>& command_menu) {
    if (auto menu = command_menu.lock()) menu->close();
    const std::string path = CPathTable::Get(path_category::kScript, "battle");
    PrepareScript();
    scenario_links().reset_wheel_reference();
    CLuaScript* host = GetScriptHost();
    if (host == nullptr || !host->EnterScript(path, "return_title", ": CallScript:"))
        core::shell().post_command(kRestartScenarioCommand);
}

}  // namespace

void leave_dungeon(const std::shared_ptr<node_t>& command_menu) {
    // The automatic save is written before the notice shows (nothing
    // without a battle or while its saves are disabled).
    battle::interrupt_save();
    battle::clear_save_pending();
    const std::weak_ptr<node_t> weak = command_menu;
    notice_box().notice(data::text_table().get(0, kLeaveNoticeText).c_str(),
                        [weak] { return_to_title(weak); });
}

}  // namespace vessik::camp
