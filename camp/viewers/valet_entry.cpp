// The balloon's valet page: name, resistances, youkon and youriki, level,
// stats with their previews, skills and the figure beside the balloon.
#include "camp/viewers/valet_entry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "camp/core/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/viewer_texts.h"
#include "core/input_device.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/rules/game_mode.h"
#include "data/rules/valet_views.h"
#include "data/save/data_store.h"
#include "interface/commands/unit_figure.h"
#include "platform/win/byte_order.h"

namespace vessik::camp {
namespace {

using text_t = balloon_viewer_t::text_t;

// A skill entry with this value in its level field is tied to a youriki rank instead of a level;
// the rank is then in the field after it.
constexpr std::int16_t kYourikiEntry = 0x7FFF;
constexpr std::uint8_t kListsPassiveNames = 0x80;  // btSkill byte 84
// Selects which of the two tests in valet_skill_list decides whether a passive is left out.
constexpr std::uint8_t kPassiveSourceFlag = 0x04;  // btPassive byte 44
constexpr std::uint8_t kResistanceShown = 0x01;    // btCondition byte 52
constexpr std::uint32_t kHideExperience = 0x40;
// Carries an alpha byte like the grade colours; add_graded_item masks it off to get a six-digit
// tag.
constexpr std::uint32_t kRaisedGrade = 0xFF6AB5FFu;
constexpr double kUnderLineWidth = 2.5;
constexpr float kFigureX = 1184.0f;
constexpr float kFigureY = 684.0f;

std::string green() {
    return colour_tag(0x3F, 0x7F, 0x3F);
}
std::string blue() {
    return colour_tag(0x3F, 0x7F, 0xFF);
}
std::string red() {
    return colour_tag(0xFF, 0x3F, 0x3F);
}
// Blue for a rise, red for a fall, nothing for none.
std::string trend(double change) {
    return change > 0 ? blue() : change < 0 ? red() : "";
}

text_t to_text(const std::string& text) {
    return text_t(text.data(), static_cast<std::int32_t>(text.size()));
}

std::int16_t first_level(const std::uint8_t* entry) {
    return win::ReadLeI16(entry + 4);
}
std::int16_t second_value(const std::uint8_t* entry) {
    return win::ReadLeI16(entry + 6);
}
// The page has a fixed row for each of these ranks. An entry of 0x7FFF with rank 3 qualifies; one
// with rank 0 or 12 does not and is laid out like a level skill.
bool youriki_rank_1_to_9(const std::uint8_t* entry) {
    return first_level(entry) == kYourikiEntry && second_value(entry) >= 1 &&
           second_value(entry) <= 9;
}

std::set<std::int32_t> skill_ids(std::int32_t valet, std::int32_t level, std::int32_t rank) {
    std::set<std::int32_t> ids;
    for (const auto& entry : data::skills_available(valet, level, rank))
        ids.insert(data::skill_of(entry));
    return ids;
}

// The largest positive and the smallest negative rate per target of the
// records of one kind.
using rate_map_t = std::map<std::int32_t, std::pair<float, float>>;
// Rates are compared, not summed: 0.3, 0.5 and -0.2 for one target give (0.5, -0.2). A new map
// entry starts as (0, 0), so the first value is never below zero and the second never above it.
rate_map_t rate_map(const data::unordered_multimap_ex& table, info::passive kind) {
    rate_map_t map;
    const auto [first, last] = table.equal_range(kind);
    for (auto it = first; it != last; ++it) {
        const info::passiveinf_t& record = it->second.first.record;
        auto& [high, low] = map[record.target_id()];
        const float rate = record.amount(1);
        if (rate > 0) high = std::max(high, rate);
        if (rate < 0) low = std::min(low, rate);
    }
    return map;
}
// A target without records reads as (0, 0), which grade_of turns into the neutral grade.
std::pair<float, float> rates_of(const rate_map_t& map, std::int32_t key) {
    const auto found = map.find(key);
    return found == map.end() ? std::pair<float, float>{0, 0} : found->second;
}

struct grade_t {
    std::int32_t level;
    std::uint32_t colour;
    std::int32_t text;
};
// Rates are rounded to whole percent, and a positive rate is looked at before a negative one:
// (0.3, -0.9) gives p = 30 and grade 1, although m is 90. A lone -0.8 gives m = 80 and grade -2,
// while 0.004 rounds to 0 and stays neutral. The tests run from the highest threshold down, so
// their order matters.
grade_t grade_of(std::pair<float, float> rates) {
    const auto p = static_cast<std::int32_t>(rates.first * 100 + 0.5);
    const auto m = static_cast<std::int32_t>(0.5 - rates.second * 100);
    if (p >= 100) return {3, 0xFF000000u, 251};
    if (p >= 80) return {2, 0xFF0000F0u, 252};
    if (p > 0) return {1, 0xFF0090F0u, 253};
    if (m >= 80) return {-2, 0xFFF09000u, 255};
    if (m >= 1) return {-1, 0xFFF00000u, 254};
    return {0, 0xFFA0A0A0u, 256};
}

// The unit's stats at (level, rank) with the record's youkon values set to
// `youkon` meanwhile; truncated, stat 0 at least 1.
std::array<std::int32_t, 4> stats_with(const info::unitinf_t& unit, data::valet_record_t& record,
                                       std::int32_t level, std::int32_t rank,
                                       const std::array<std::int32_t, 4>& youkon) {
    // The stat calculation takes its youkon from the stored record, so the trial values are
    // written there for the call and the kept ones put back straight after it. Anything reading
    // the record in between would see the trial values.
    const std::array<std::int32_t, 4> kept = record.youkon;
    record.youkon = youkon;
    const data::stats4_t stats = data::unit_stats_at(unit, level, rank);
    record.youkon = kept;
    std::array<std::int32_t, 4> out;
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::int32_t>(stats[i]);
    out[0] = std::max(out[0], 1);
    return out;
}

// The holders made so far, so that a second request for a race finds its
// live holder.
std::vector<std::weak_ptr<figure_holder_t>>& figure_holders() {
    static std::vector<std::weak_ptr<figure_holder_t>> holders;
    return holders;
}

// Slightly longer than the key repeat interval. When pages are flipped by a held key, a holder
// released with its page goes away before its countdown ends, and no figure is loaded for it.
double figure_delay() {
    core::input_snapshot_t input;
    core::input_device().read_snapshot(input);
    return input.repeat_interval + 0.1;
}

// The entry's handle keeps its figure holder alive as long as the content.
struct valet_page_holder_t {
    std::shared_ptr<const void> content;
    std::shared_ptr<figure_holder_t> figure;
};

}  // namespace

// Used as a stack of weak flags whose owners live elsewhere. make_valet_entry trims expired ones
// from the back and obeys the newest live flag, which may itself be false.
std::vector<std::weak_ptr<bool>>& buildup_flags() {
    static std::vector<std::weak_ptr<bool>> flags;
    return flags;
}

// Walks every skill the valet can have up to the level and rank limits. A skill not available at
// the given level and rank becomes a placeholder row, and one available there but not at present
// gets the colour tag. Some skills also list passives in brackets, and the skills those passives
// come from then lose their own later rows.
std::vector<valet_skill_t> valet_skill_list(std::int32_t valet, const data::valet_record_t& record,
                                            std::int32_t level, std::int32_t rank,
                                            const std::string& colour_tag) {
    const std::set<std::int32_t> now =
        skill_ids(valet, record.level, data::valet_youriki_rank(valet));
    const std::set<std::int32_t> given = skill_ids(valet, level, rank);
    const std::vector<info::record_entry_t> all = data::skills_available(
        valet, data::max_valet_level(), data::valet_youriki_rank_limit(valet));

    // Whether an id is a skill of the full list, and one learnt by level 1.
    const auto in_all = [&all](std::int32_t id, bool early_only) {
        return std::any_of(all.begin(), all.end(), [&](const info::record_entry_t& entry) {
            if (data::skill_of(entry) != id) return false;
            return !early_only ||
                   (first_level(entry.record) != kYourikiEntry && first_level(entry.record) <= 1);
        });
    };
    // A passive without a source is never hidden. A flagged one is hidden if its source occurs
    // anywhere in the full list. An unflagged one is hidden unless its source is learnt by level
    // 1, so a source learnt at level 20 hides it.
    const auto hidden = [&in_all](const info::passiveinf_t& passive) {
        const std::int32_t source = passive.source_id();
        if (source == 0) return false;
        const bool flagged = passive.flags() & kPassiveSourceFlag;
        return flagged ? in_all(source, false) : !in_all(source, true);
    };

    // Sources already accounted for in a bracketed list. The set fills up during the walk, so it
    // affects only entries that come after the listing skill.
    std::set<std::int32_t> covered;
    std::vector<valet_skill_t> list;
    for (const info::record_entry_t& entry : all) {
        const std::int32_t skill = data::skill_of(entry);
        // Tested before availability, so a covered skill does not leave a placeholder either.
        // Entries for ranks 1 to 9 are exempt because their fixed rows would otherwise be empty.
        if (covered.count(skill) && !youriki_rank_1_to_9(entry.record)) continue;
        if (!given.count(skill)) {
            list.push_back({false, entry.record, camp_text(101)});
            continue;
        }
        std::string text = name_text(skill);
        const info::skillinf_t master = info::skillinf_by_id(skill);
        if (master && (master.bytes()[84] & kListsPassiveNames)) {
            // Sets merge equal items and fix the order within each group: ids by number, texts by
            // their bytes.
            std::set<std::int32_t> ids;
            std::set<std::string> texts, at_texts;
            for (const info::passiveinf_t passive : info::passive_table().equal_range(valet)) {
                if (hidden(passive)) continue;
                const std::int32_t kind = passive.kind();
                const std::int32_t source = passive.source_id();
                bool adds = true;
                // Kind 2 contributes the name of its target, and kinds 19 and 21 a fixed label
                // that appears once however many records there are. Other kinds use the name text
                // of their source, provided the source has one and is not covered yet.
                if (kind == 2) {
                    if (passive.target_id() != 0) ids.insert(passive.target_id());
                } else if (kind == 19) {
                    texts.insert(camp_text(323));
                } else if (kind == 21) {
                    texts.insert(camp_text(324));
                } else if (source != 0 && !covered.count(source)) {
                    const std::string name = data::text_table().get_variant(1, source, 3).c_str();
                    adds = !name.empty();
                    // The leading @ is a sorting mark: it is cut off, and the name goes behind all
                    // the others.
                    if (!name.empty() && name[0] == '@')
                        at_texts.insert(name.substr(1));
                    else if (adds)
                        texts.insert(name);
                } else {
                    adds = false;
                }
                // A flagged passive enters 0 in place of its source, so it does not cover that
                // source. Passives that contributed no name leave the set alone.
                if (adds) covered.insert((passive.flags() & kPassiveSourceFlag) ? 0 : source);
            }
            std::vector<std::string> items;
            for (const std::int32_t id : ids) items.push_back(name_text(id));
            items.insert(items.end(), texts.begin(), texts.end());
            items.insert(items.end(), at_texts.begin(), at_texts.end());
            // The first item opens the bracket and later ones are preceded by the separator text,
            // so no items means no brackets at all.
            for (std::size_t i = 0; i < items.size(); ++i)
                text +=
                    (i == 0 ? "(" : data::text_table().get_variant(0, 16, 1).c_str()) + items[i];
            if (!items.empty()) text += ")";
        }
        // Put in front after the brackets are built, so the tag leads the whole row, passives
        // included.
        if (!now.count(skill)) text = colour_tag + text;
        list.push_back({true, entry.record, std::move(text)});
    }
    return list;
}

figure_holder_t::figure_holder_t(system_t& system, std::int32_t race, double countdown)
    : system(system), race(race), countdown(countdown) {}

// Counts down while time advances, then loads the figure once. The requested flag is set before
// loading and makes any further call return early, and the holder then takes itself off the
// advancers.
void figure_holder_t::advance(const advance_info_t& info) {
    if (!info.advancing || requested) return;
    countdown -= info.dt;
    if (countdown > 0) return;
    requested = true;
    io_t* io = system.io_raw;
    // Without an interface the time scale counts as 1, leaving a figure scale of 0.4.
    const float scale = (io != nullptr ? io->time_scale() : 1.0f) * 0.4f;
    // The figure draws over the balloon it stands beside.
    figure = Interface::load_puppet(system, io != nullptr ? io->holder3d() : nullptr,
                                    io != nullptr ? io->interface() : nullptr, race, kFigureX,
                                    kFigureY, scale, base_viewer_t::kBalloonPriority + 1, 1.0);
    system.advancers().remove(this);
}

// Keep the returned pointer: the advancers and the list refer to the holder weakly, so dropping it
// ends the countdown or lets go of the figure. Asking again for the same race in the same system
// returns the live holder, so a figure already loaded is not loaded again.
std::shared_ptr<figure_holder_t> show_figure(system_t& system, std::int32_t race) {
    auto& holders = figure_holders();
    std::erase_if(holders, [](const auto& holder) { return holder.expired(); });
    for (const auto& weak : holders)
        if (auto live = weak.lock(); live && live->race == race && &live->system == &system) {
            // A holder still waiting starts its delay afresh; one whose countdown has run out is
            // left as it is.
            if (live->countdown > 0) live->countdown = figure_delay();
            return live;
        }
    auto holder = std::make_shared<figure_holder_t>(system, race, figure_delay());
    ptr_container::push_weak(system.advancers(), holder);
    holders.push_back(holder);
    return holder;
}

void reset_figure_holders_for_testing() {
    figure_holders().clear();
}

// The grade after the change is the one written. It takes the raised colour only if it is strictly
// better: from grade 0 to 1 it does, while from 3 down to 2 it keeps the ordinary colour of grade
// 2.
void balloon_viewer_t::add_graded_item(const handle_t& content, double x, const std::string& name,
                                       std::pair<float, float> now, std::pair<float, float> after) {
    const grade_t before = grade_of(now), later = grade_of(after);
    const std::uint32_t colour = later.level > before.level ? kRaisedGrade : later.colour;
    add_text_left(content, 17, to_text(green() + name), false, false, x);
    add_text_left(content, 17,
                  to_text(printed("[%06x]%s", colour & 0xFFFFFFu, camp_text(later.text))), false,
                  false, x + 2.05);
}

// Lays out the page top to bottom, reading the valet both as it is and as it would be after the
// requested changes. The level change counts only with level_preview, and the rank change only if
// youriki is present. Kind picks the underlined block: 1 level, 2 youkon total, 3 youriki. Returns
// an empty handle for a valet without a record.
balloon_viewer_t::handle_t balloon_viewer_t::make_valet_entry(
    std::int32_t valet, std::int32_t level_change, bool level_preview,
    const data::shortcut_entry_t* note_key, bool figure, const youkon_arg_t& youkon,
    const youriki_arg_t& youriki, std::int32_t kind) {
    io_t* io = system->io_raw;
    // Inside the build-up menu the page reads the valet at its peak.
    std::optional<std::int32_t> before_level;
    std::optional<data::valet_peak_scope_t> peak;
    // In battle, or without an interface, the build-up flags are not consulted and the valet is
    // read as it stands.
    if (io != nullptr && !io->in_battle()) {
        auto& flags = buildup_flags();
        while (!flags.empty() && flags.back().expired()) flags.pop_back();
        if (!flags.empty() && *flags.back().lock()) {
            // The level has to be read before the peak scope opens, because the page still prints
            // this one as the stored level.
            const data::valet_record_t* stored = data::find_valet(valet);
            before_level = stored != nullptr ? stored->level : 0;
            // Held in an optional of the whole method, so the scope covers everything below up to
            // the return.
            peak.emplace(valet);
        }
    }
    data::valet_record_t* record = data::find_valet(valet);
    if (record == nullptr) return {};
    handle_t content = open_content();
    const bool status = io != nullptr && io->status_flag();
    const std::int32_t applied_level_change = level_preview ? level_change : 0;
    const std::int32_t rank_now = data::valet_youriki_rank(valet);
    const std::int32_t rank_change = youriki.present ? youriki.rank_change : 0;
    const std::int32_t rank_after = rank_now + rank_change;
    const info::unitinf_t unit = info::find_unitinf(valet);

    data::unordered_multimap_ex now_passives, after_passives;
    // Two sets of passives are kept so that each resistance can be graded before and after the
    // change. Without a unit record both are filled alike, and nothing shows as raised.
    if (unit) {
        now_passives = data::valet_passives_at(valet, record->level, rank_now);
        after_passives =
            data::valet_passives_at(valet, record->level + applied_level_change, rank_after);
    } else {
        now_passives.add_passive_records(valet, 1);
        after_passives.add_passive_records(valet, 1);
    }
    // Kind 3 is looked up by condition id and kind 5 by youkon index, 0 to 2.
    const rate_map_t conditions_now = rate_map(now_passives, 3);
    const rate_map_t conditions_after = rate_map(after_passives, 3);
    const rate_map_t youkon_now = rate_map(now_passives, 5);
    const rate_map_t youkon_after = rate_map(after_passives, 5);

    // Name and shortcut note.
    add_text_left(content, 1, data::text_table().get(1, valet), false, false, 0);
    if (note_key != nullptr) add_text_left(content, 1, shortcut_note(*note_key), true, false, 30.0);

    // Resistances.
    add_text_left(content, 17, to_text(green() + camp_text(200)), false, false, 18);
    double x = 18.25;
    for (const info::conditioninf_t condition : info::condition_table().records()) {
        if (!(condition.bytes()[52] & kResistanceShown)) continue;
        // The column advances before the name is checked, so a shown condition without a name
        // leaves a gap, while one not flagged as shown takes no column. The first column is at
        // 18.25 + 5.25 = 23.5.
        x += 5.25;
        const std::string name = data::text_table().get_variant(1, condition.id(), 2).c_str();
        if (!name.empty())
            add_graded_item(content, x, name, rates_of(conditions_now, condition.id()),
                            rates_of(conditions_after, condition.id()));
    }
    x += 1.05;
    for (std::int32_t k = 0; k < 3; ++k) {
        x += 5.25;
        const std::string name = data::text_table().get(3, k).c_str();
        if (!name.empty())
            add_graded_item(content, x, name, rates_of(youkon_now, k), rates_of(youkon_after, k));
    }
    std::string immunities;
    // These come from the passives as they are now, so a preview does not alter them. The target
    // id serves directly as the text id.
    const auto [first, last] = now_passives.equal_range(138);
    for (auto it = first; it != last; ++it)
        immunities += std::string(" ") + camp_text(it->second.first.record.target_id());
    if (!immunities.empty()) add_text_right(content, 17, to_text(immunities), false, 89);

    // Youkon total.
    std::int32_t total =
        youkon.given ? 0 : record->youkon[1] + record->youkon[2] + record->youkon[3];
    std::string total_colour;
    if (youkon.values != nullptr) {
        const std::int32_t sum = youkon.values[1] + youkon.values[2] + youkon.values[3];
        total += sum;
        if (!youkon.given && (sum != 0 || youkon.change != 0))
            total_colour = trend(youkon.change != 0 ? youkon.change : sum);
    }
    add_text_left(content, 1, to_text(camp_text(145)), false, false, 75);
    add_text_left(content, 1, to_text(green() + camp_text(144)), false, false, 77);
    add_text_right(content, 1,
                   to_text(printed("%s%d[] / %2d", total_colour.c_str(), total,
                                   battle_config().get_int(186, 50))),
                   false, 89);
    if (kind == 2) add_under_line(content, 1, kUnderLineWidth, 75, 89);

    // Youriki points and the next rank's requirement.
    const std::int32_t point_change = youriki.present ? youriki.point_change : 0;
    // A positive point change is a cost: it is subtracted from the points and turns the number
    // red.
    add_text_left(content, 1, to_text(green() + camp_text(158)), false, false, 57);
    add_text_right(content, 1,
                   to_text(printed("%s%d[] /", trend(-point_change).c_str(),
                                   data::valet_youriki(valet) - point_change)),
                   false, 66.9);
    // Capped at the configured limit, so a valet at the top rank sees the requirement of that rank
    // again instead of one beyond the table.
    const std::int32_t next_rank =
        std::min(std::max(rank_now + 1, 0), battle_config().get_int(196, 0));
    add_text_right(content, 1, to_text(printed("%d", data::youriki_rank_config(next_rank))), false,
                   71);
    if (kind == 3) add_under_line(content, 1, kUnderLineWidth, 57, 71);

    // Level block.
    const std::int32_t stored_level = record->level;
    // Experience can already be worth more than the stored level: stored 10 with experience for 12
    // shows 10 in the upper row and 12 in the lower. It never reads below the stored level.
    const std::int32_t level_now =
        std::max(data::valet_level_for_exp(record->experience), stored_level);
    add_text_left(content, 5, to_text(green() + camp_text(193)), false, false, 2.0);
    add_text_right(
        content, 5,
        to_text(printed("%d", before_level.value_or(0) > 0 ? *before_level : stored_level)), false,
        15);
    add_text_left(content, 9, to_text(green() + camp_text(194)), false, false, 4.0);
    add_text_right(content, 9, to_text(printed("%d", level_now)), false, 15);
    constexpr std::int32_t L = 9;
    // A level preview counts from what the experience is worth, so in that example a change of 2
    // arrives at 14. Without a preview the stored level is the base.
    const std::int32_t base_level = level_preview ? level_now : stored_level;
    const std::int32_t new_level = base_level + applied_level_change;
    if (!level_preview) {
        add_text_left(content, L + 4, to_text(green() + camp_text(195)), false, false, 2.0);
        // As on the status panel, a difficulty that hides experience shows 0 and keeps the row.
        const bool hidden = info::current_difficultyinf().flags() & kHideExperience;
        add_text_right(content, L + 8,
                       to_text(printed("%d", hidden ? 0 : data::BTL_GetRemainExp(valet))), false,
                       15);
    } else if (new_level != base_level) {
        const std::string colour = new_level >= base_level ? blue() : red();
        add_text_left(content, L + 4, to_text(colour + camp_text(4)), false, false, 3.0);
        add_text_right(content, L + 4, to_text(colour + printed("%d", new_level)), false, 15);
    }
    if (kind == 1) add_under_line(content, L, kUnderLineWidth, 2.0, 15);

    // Stats and their previews.
    if (unit) {
        const std::array<std::int32_t, 4> own = record->youkon;
        // Given values replace the valet's own youkon, so in that case the current stats are
        // worked out with none at all.
        const std::array<std::int32_t, 4> base_youkon =
            youkon.given ? std::array<std::int32_t, 4>{} : own;
        const auto current = stats_with(unit, *record, stored_level, rank_now, base_youkon);
        for (std::int32_t i = 0; i < 4; ++i) {
            add_text_left(content, 1 + 4 * i, to_text(green() + camp_text(196 + i)), false, false,
                          18.0);
            add_text_right(content, 1 + 4 * i,
                           to_text(status ? printed("%d", current[std::size_t(i)])
                                          : std::string(camp_text(17))),
                           false, 27.0);
        }
        const std::int32_t after_level = stored_level + applied_level_change;
        // The preview column appears only if something differs from the current state, and not
        // while the stats themselves are hidden.
        if (status &&
            (after_level != stored_level || youkon.values != nullptr || rank_change != 0)) {
            std::array<std::int32_t, 4> after_youkon = base_youkon;
            const bool adds = youkon.values != nullptr &&
                              youkon.values[1] + youkon.values[2] + youkon.values[3] != 0;
            if (adds)
                for (std::size_t k = 0; k < 4; ++k) after_youkon[k] += youkon.values[k];
            const auto after = stats_with(unit, *record, after_level, rank_after, after_youkon);
            std::optional<std::array<std::int32_t, 4>> without;
            // When one slot is being edited, the stats are worked out again without its latest
            // change. The arrow colour then tells what that single step does: with 5 points added
            // and a change of 1, it compares 5 against 4. An index outside 1 to 3 compares with
            // the current stats instead.
            if (adds && youkon.index >= 1 && youkon.index <= 3) {
                std::array<std::int32_t, 4> less = after_youkon;
                less[std::size_t(youkon.index)] -= youkon.change;
                without = stats_with(unit, *record, after_level, rank_after, less);
            }
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string colour =
                    without ? trend(after[i] - (*without)[i]) : trend(after[i] - current[i]);
                const auto row = static_cast<std::int32_t>(1 + 4 * i);
                add_text_left(content, row, to_text(colour + camp_text(4)), false, false, 27.5);
                add_text_right(content, row, to_text(colour + printed("%d", after[i])), false,
                               34.0);
            }
        }
    }

    // Skills.
    {
        // The skill list is read at the valet's peak even outside the build-up menu. Both
        // candidate levels were taken before this scope opened, and it closes with the block.
        const data::valet_peak_scope_t skills_peak(valet);
        const std::int32_t level = level_preview ? new_level : stored_level;
        std::int32_t k = 0;
        for (const valet_skill_t& skill :
             valet_skill_list(valet, *record, level, rank_after, blue())) {
            // Rank entries go to a column of their own, in a row set by the rank: rank 3 lands in
            // row 13. They do not advance k, so they leave no holes in the grid of the other
            // skills.
            if (youriki_rank_1_to_9(skill.entry)) {
                add_text_left(content, 4 * second_value(skill.entry) + 1, to_text(skill.text),
                              false, false, 69.5);
                continue;
            }
            // The first skill has row 5 to itself and the rest run in pairs: k = 1 and 2 share row
            // 9 at 35.5 and 52.5, and k = 3 starts row 13.
            const std::int32_t row = k == 0 ? 5 : 4 * ((k - 1) / 2) + 9;
            const double at = k == 0 ? 35.5 : 35.5 + 17 * ((k - 1) % 2);
            add_text_left(content, row, to_text(skill.text), false, false, at);
            ++k;
        }
    }

    if (figure) {
        auto page = std::make_shared<valet_page_holder_t>();
        // The original holder must be stored in the page before the handle's holder is replaced,
        // or the content would lose its owner. From then on one handle keeps both content and
        // figure.
        page->content = content.holder;
        page->figure = show_figure(*system, valet);
        content.holder = page;
    }
    return content;
}

balloon_viewer_t::handle_t balloon_viewer_t::show_valet(std::int32_t valet, std::int32_t kind) {
    return make_valet_entry(valet, 0, false, nullptr, true, {}, {}, kind);
}

// Leaves out the figure, so showing this page neither starts a countdown nor loads a puppet.
balloon_viewer_t::handle_t balloon_viewer_t::show_valet_plain(std::int32_t valet) {
    return make_valet_entry(valet, 0, false, nullptr, false, {}, {}, 0);
}

balloon_viewer_t::handle_t balloon_viewer_t::show_valet_noted(
    std::int32_t valet, const data::shortcut_entry_t& note_key) {
    return make_valet_entry(valet, 0, false, &note_key, true, {}, {}, 0);
}

// Turns the level preview on even for a change of 0, which replaces the remaining experience with
// the previewed level; at 0 that space stays empty.
balloon_viewer_t::handle_t balloon_viewer_t::show_valet_levels(std::int32_t valet,
                                                               std::int32_t level_change,
                                                               std::int32_t kind) {
    return make_valet_entry(valet, level_change, true, nullptr, true, {}, {}, kind);
}

balloon_viewer_t::handle_t balloon_viewer_t::show_valet_rank(std::int32_t valet,
                                                             std::int32_t rank_change,
                                                             std::int32_t kind) {
    return make_valet_entry(valet, 0, false, nullptr, true, {}, {rank_change, 0, true}, kind);
}

// The changes are differences on top of the valet's own youkon and must hold four values. Index
// names the slot being edited and change its latest step; the youkon total is the block
// underlined.
balloon_viewer_t::handle_t balloon_viewer_t::show_valet_youkon_change(std::int32_t valet,
                                                                      const std::int32_t* changes,
                                                                      std::int32_t index,
                                                                      std::int32_t change) {
    return make_valet_entry(valet, 0, false, nullptr, true, {changes, index, change, false}, {}, 2);
}

// The four values stand in for the valet's own youkon. Index 4 lies outside the editable slots, so
// the arrows are coloured against the current stats.
balloon_viewer_t::handle_t balloon_viewer_t::show_valet_youkon_values(std::int32_t valet,
                                                                      const std::int32_t* values,
                                                                      std::int32_t kind) {
    return make_valet_entry(valet, 0, false, nullptr, true, {values, 4, 0, true}, {}, kind);
}

}  // namespace vessik::camp
