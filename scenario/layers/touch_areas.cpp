// Touch areas and idle calls of stand figures.
#include "scenario/layers/touch_areas.h"

#include <algorithm>
#include <cmath>

#include "core/toplevel_menu.h"
#include "graphics/sprites/layer.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_neighbours.h"
#include "script/lua_script.h"
#include "ui/frame_menu.h"
#include "ui/widgets.h"

namespace {

// Holds a list of records, one per stand name, that the script fills with click rectangles and
// idle functions and that the frame check walks. Each frame looks up the stand's layer, drops the
// record if the layer is gone, tests a click against the rectangles at the layer's present
// position and scale, and counts the idle times down. The Lua functions called may add to the same
// list, so the walk works by index and on copies.
constexpr std::uint32_t kOpaque = 0xFF;

std::vector<touch_record_t> g_records;

std::string StandName(const char* name) {
    if (name == nullptr || *name == 0) return scenario_functions::default_layer_name();
    return name;
}

// The reference points into the vector and is good only until another record is added; use it at
// once, as the two callers do.
touch_record_t& RecordOf(const char* name) {
    if (touch_record_t* found = FindTouchRecord(name)) return *found;
    g_records.push_back({StandName(name), {}, {}});
    return g_records.back();
}

void CallLua(const std::string& function) {
    if (CLuaScript* host = GetScriptHost())
        host->CallGlobalFunction(function.c_str(), nullptr, 0, nullptr);
}

// A direction key or the stick newly pressed or auto-repeated in this poll,
// or the mouse moved along both axes: the player is there.
bool PlayerActive(const frame_input_t& input) {
    return (input.mouse_dx != 0 && input.mouse_dy != 0) || input.direction_fired;
}

bool Covered() {
    return !CMenu::List().empty() || !menu2::CWidgets::GetInstance().empty() ||
           vessik::toplevel_menu_open_count() != 0 || GetBacklog().IsBacklogWindowOpen();
}

}  // namespace

std::vector<touch_record_t>& touch_records() {
    return g_records;
}

touch_record_t* FindTouchRecord(const char* name) {
    const std::string stand = StandName(name);
    const auto found =
        std::find_if(g_records.begin(), g_records.end(),
                     [&](const touch_record_t& record) { return record.stand == stand; });
    return found != g_records.end() ? &*found : nullptr;
}

void _stand_touch(const char* stand, const char* label, float x, float y, float w, float h) {
    // Only x and y may be fractions; w and h are taken as pixels. With a display scale of 1.5, x
    // 0.5 becomes 640 and then 960, while x 1 stays one pixel before scaling.
    if (std::abs(x) < 1) x *= 1280;
    if (std::abs(y) < 1) y *= 720;
    const auto scale = static_cast<float>(CurrentMessageGeometry().scale);
    RecordOf(stand).areas.push_back(
        {label != nullptr ? label : "", x * scale, y * scale, w * scale, h * scale});
}

void _stand_free(const char* stand, const char* function, double interval) {
    // The count starts at the full interval, so the first call comes after one whole interval.
    RecordOf(stand).idle_entries.push_back(
        {function != nullptr ? function : "", interval, interval});
}

void UpdateTouchAreas(double dt, const frame_input_t& input) {
    // While covered, the idle counts stand still rather than restart, and records of removed
    // stands wait for the next uncovered frame.
    if (g_records.empty() || Covered()) return;
    const message_geometry_t geometry = CurrentMessageGeometry();
    const bool clicked = input.MousePressed(0);
    const bool active = PlayerActive(input);
    const bool inside = input.cursor_x >= geometry.left && input.cursor_x < geometry.right &&
                        input.cursor_y >= geometry.top && input.cursor_y < geometry.bottom;
    for (std::size_t at = 0; at < g_records.size();) {
        const CLayer* layer = FindLayer(g_records[at].stand.c_str());
        if (layer == nullptr) {
            // The next record moves into this index, so `at` is not advanced.
            g_records.erase(g_records.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }
        // A called function may add records: the record is found by index.
        const bool visible = (layer->colour >> 24) == kOpaque;
        if (visible && clicked && inside) {
            // Copied because a called function may add areas or records and so move the vector
            // being walked.
            const std::vector<touch_area_t> areas = g_records[at].areas;
            for (const touch_area_t& area : areas) {
                const float cx = area.x + layer->position[0];
                const float cy = area.y + layer->position[1];
                // The rectangle follows the stand's scale around its centre: w 200 at scale 0.8
                // reaches 80 pixels to either side. Overlapping areas each get their call.
                const float half_w = area.w * layer->scale[0] / 2;
                const float half_h = area.h * layer->scale[1] / 2;
                if (std::abs(static_cast<float>(input.cursor_x) - cx) <= half_w &&
                    std::abs(static_cast<float>(input.cursor_y) - cy) <= half_h)
                    CallLua(area.label);
            }
        }
        // Due functions are gathered first and called after the loop, since one of them may add
        // idle entries to this very record.
        std::vector<std::string> due;
        for (idle_entry_t& entry : g_records[at].idle_entries) {
            if (!visible) {
                entry.remaining = entry.interval;
                continue;
            }
            // Input restarts the count. An interval of 0 or less is due in each frame the stand is
            // visible, even with input.
            entry.remaining =
                active || clicked ? entry.interval : std::max(0.0, entry.remaining - dt);
            if (entry.remaining <= 0) {
                entry.remaining = entry.interval;
                due.push_back(entry.function);
            }
        }
        for (const std::string& function : due) CallLua(function);
        ++at;
    }
}
