// The growth report.
#include "camp/growth/growth_report.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <set>
#include <string>

#include "camp/core/scenario_links.h"
#include "camp/growth/growth_panel.h"
#include "camp/growth/valet_rows.h"
#include "data/records/valet_records.h"
#include "data/rules/valet_views.h"

namespace vessik::camp {
namespace {

// Compares a valet's state before and after a growth step and tells the player the difference in
// one notice. The caller takes a snapshot, makes the change and then calls growth_report, which
// takes a second snapshot of the same valet, so the change must be complete by then. General
// messages come first in the text, then a blank line and the details.
constexpr std::int32_t kRankRoseText = 167;
constexpr std::int32_t kYoukonRoseText = 149;
constexpr std::int32_t kYoukonClearedText = 150;
constexpr std::int32_t kLevelRoseText = 166;
constexpr std::int32_t kNewLevelLine = 168;
constexpr std::int32_t kYoukonLevelLine = 169;
constexpr std::int32_t kUnlockLine = 170;

// The arguments go through C varargs, so strings must be passed as c_str() and each must match the
// conversion in the text. Results over 1023 characters are cut off.
template <class... Args>
std::string format(std::int32_t text_id, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, fixed_text(text_id).c_str(), args...);
    return text;
}

std::int32_t sum(const std::array<std::int32_t, 4>& youkon) {
    return std::accumulate(youkon.begin(), youkon.end(), 0);
}

std::set<std::int32_t> unlocked_ids(const std::vector<info::record_entry_t>& entries) {
    std::set<std::int32_t> ids;
    for (const info::record_entry_t& entry : entries)
        if (entry.flag != 0) ids.insert(data::skill_of(entry));
    return ids;
}

}  // namespace

// Level and rank must be read before the entries, which are looked up with them. The youkon values
// are copied, so later changes to the record do not reach the snapshot.
growth_snapshot_t::growth_snapshot_t(std::int32_t valet) : valet(valet) {
    if (const data::valet_record_t* record = data::find_valet(valet)) level = record->level;
    rank = data::valet_youriki_rank(valet);
    entries = info::entries_for_level(valet, level, rank);
    youkon = data::valet_record_or_empty(valet);
}

std::string growth_report_text(const growth_snapshot_t& before) {
    const growth_snapshot_t after(before.valet);
    std::vector<std::int32_t> messages;
    if (after.rank > before.rank) messages.push_back(kRankRoseText);
    // The totals decide, so a partial loss such as 5 to 3 gives no message; only a fall to 0 does.
    if (sum(after.youkon) > sum(before.youkon))
        messages.push_back(kYoukonRoseText);
    else if (sum(before.youkon) >= 1 && sum(after.youkon) == 0)
        messages.push_back(kYoukonClearedText);
    if (after.level > before.level) messages.push_back(kLevelRoseText);

    std::vector<std::string> lines;
    if (after.level > before.level) lines.push_back(format(kNewLevelLine, after.level));
    // A rise from 3 to 5 reports levels 4 and 5, leaving out those without a description; a fall
    // runs the loop zero times.
    for (std::int32_t k = 1; k <= 3; ++k)
        for (std::int32_t i = before.youkon[k] + 1; i <= after.youkon[k]; ++i)
            if (const std::string text = youkon_level_text(k, i); !text.empty())
                lines.push_back(format(kYoukonLevelLine, text.c_str()));
    // Compared by skill id among unlocked entries, so a skill that was listed but locked before
    // counts as new.
    const std::set<std::int32_t> known = unlocked_ids(before.entries);
    for (const info::record_entry_t& entry : after.entries) {
        const std::int32_t id = data::skill_of(entry);
        if (entry.flag != 0 && !known.count(id))
            lines.push_back(format(kUnlockLine, id_name(id).c_str()));
    }

    std::string text;
    const std::string name = id_name(before.valet);
    for (const std::int32_t message : messages) text += format(message, name.c_str()) + "\n";
    if (!lines.empty()) {
        text += "\n";
        for (const std::string& line : lines) text += line + "\n";
    }
    return text;
}

bool growth_report(growth_snapshot_t& before, std::function<void()> closed) {
    const std::string text = growth_report_text(before);
    // Here `closed` runs before this function returns, so callers must be ready for it at once.
    if (text.empty()) {
        before.held.clear();
        if (closed) closed();
        return false;
    }
    // The box's closing action keeps the held contents on screen until then.
    notice_box().notice(text.c_str(),
                        [held = std::move(before.held), closed = std::move(closed)]() mutable {
                            // The held contents are let go first, so they no longer hang on this
                            // action when `closed` runs, which may rebuild or close a menu.
                            // Whatever `closed` captures must last until the box closes.
                            held.clear();
                            if (closed) closed();
                        });
    return true;
}

}  // namespace vessik::camp
