// The money viewers.
#include "camp/viewers/money_viewer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "camp/core/system.h"
#include "camp/viewers/viewer_texts.h"
#include "data/data_io.h"
#include "data/items/currency_items.h"
#include "data/records/text_table.h"
#include "data/save/script_vars.h"
#include "script/script_variables.h"

namespace vessik::camp {
namespace {

// Shows the player's money, and in some viewers youkon, as captions. The static viewers post one
// text when made and keep its handle in parts. The dynamic viewers keep a three-line caption set
// of amount, change and result, and refresh rebuilds it and posts it to the strip under a new
// handle. Callers hold the previews and targets while the viewer keeps weak references, so advance
// can notice when the shown one is let go and refresh again.
constexpr std::uint32_t kMoneyVar = 3;
constexpr std::uint32_t kYoukonVar = 4;
constexpr const char* kScriptValueName = "TMP_KOTODAMA";
// Texts: the money label, the change and result labels, the youkon label.
constexpr std::int32_t kMoneyText = 105;
constexpr std::int32_t kChangeText = 106;
constexpr std::int32_t kResultText = 107;
constexpr std::int32_t kYoukonText = 146;
constexpr std::int32_t kLabelWidth = 50;
constexpr std::int32_t kValueWidth = 100;

// Shared by all dynamic viewers and raised before use, so the first preview gets serial 1.
std::int32_t g_preview_serial = 0;

std::string text_of(std::int32_t id) {
    return data::text_table().get(0, id).c_str();
}

// "[rrggbb]" with the colour's eight digits, as the viewer writes them.
std::string tagged(std::uint32_t colour, std::int32_t value) {
    // The 06 is a minimum width, not a limit, so a colour with a nonzero top byte prints in full.
    return printed("[%06x]%d", colour, value);
}

std::uint32_t change_colour(std::int32_t change) {
    if (change > 0) return kGainColour;
    if (change < 0) return kLossColour;
    return kNoChangeColour;
}

// Posts a caption that lives as long as the viewer's parts.
void post_once(base_viewer_t& viewer, const std::string& text) {
    // Without an io, or when it turns the caption down, the handle is dropped here and parts stays
    // as it was.
    io_t* io = viewer.system->io_raw;
    auto handle = std::make_shared<int>(0);
    if (io != nullptr && io->caption(text_t(text.c_str(), -1), handle, /*replace=*/true))
        viewer.parts.push_back(std::move(handle));
}

}  // namespace

void reset_preview_serials_for_testing() {
    g_preview_serial = 0;
}

// The all-zero rectangle means no frame and no moved root; these viewers show their values through
// captions instead.
money_viewer_t::money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system,
                               std::int32_t kind)
    : base_status_viewer_t(self, system, {0, 0, 0, 0}), kind(kind) {}

std::int32_t money_viewer_t::amount() const {
    switch (kind) {
        case kMoney:
            return data::ivalue_at(kMoneyVar);
        case kCurrencyItem:
            return data::count_items_by_id(kCurrencyItemId);
        case kScriptValue:
            return GetScriptVar(kScriptValueName);
        default:
            return 0;
    }
}

// The base shows no preview. It still hands back a non-null handle, so a caller can hold one
// whatever the viewer.
std::shared_ptr<const void> money_viewer_t::preview(std::int32_t) {
    return std::make_shared<int>(0);
}

static_money_viewer_t::static_money_viewer_t(const std::shared_ptr<base_viewer_t>& self,
                                             system_t& system)
    : money_viewer_t(self, system, kMoney) {
    // The amount is read once, so later changes do not reach this caption.
    post_once(*this, printed("%s %d", text_of(kMoneyText).c_str(), amount()));
}

static_youkon_viewer_t::static_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self,
                                               system_t& system)
    : money_viewer_t(self, system, kMoney) {
    post_once(*this, printed("%s %d  %s %d", text_of(kMoneyText).c_str(), amount(),
                             text_of(kYoukonText).c_str(), data::ivalue_at(kYoukonVar)));
}

// self is already a usable shared pointer here, which lets the constructor register the viewer. A
// virtual call made here would not reach a derived build_lines, so a derived viewer passes
// refresh_now false and refreshes once its own cells exist.
dynamic_money_viewer_t::dynamic_money_viewer_t(const std::shared_ptr<base_viewer_t>& self,
                                               system_t& system, std::int32_t kind,
                                               bool refresh_now)
    : money_viewer_t(self, system, kind) {
    ptr_container::push_weak(system.advancers(),
                             std::static_pointer_cast<dynamic_money_viewer_t>(self));
    // The label ids must follow each other: 105, 106 and 107 for amount, change and result. The
    // empty second cell is the value that build_lines fills.
    for (const std::int32_t line : {0, 1, 2})
        lines[line] = {{text_of(kMoneyText + line), kLabelWidth, -1}, {}};
    if (refresh_now) refresh();
}

void dynamic_money_viewer_t::set_amount(std::int32_t value) {
    switch (kind) {
        case kMoney:
            data::set_ivalue(kMoneyVar, value);
            return;
        case kCurrencyItem: {
            // Items are only taken away here. With 10 held, a value of 7 erases 3, a negative one
            // erases all 10, and one above 10 changes nothing.
            const std::int32_t wanted = value < 0 ? 0 : value;
            const std::int32_t held = amount();
            if (wanted < held) data::erase_items_by_id(kCurrencyItemId, held - wanted);
            return;
        }
        case kScriptValue:
            SetScriptVar(kScriptValueName, value);
            return;
        default:
            return;
    }
}

// The returned record is the preview itself: the list holds it weakly, and letting go of it ends
// the preview. New ones go to the back, so the last live one is shown.
std::shared_ptr<const void> dynamic_money_viewer_t::preview(std::int32_t change) {
    while (!previews.empty() && previews.front().expired()) previews.pop_front();
    while (!previews.empty() && previews.back().expired()) previews.pop_back();
    auto record = std::make_shared<preview_t>(preview_t{++g_preview_serial, change});
    previews.push_back(record);
    refresh();
    return record;
}

// build_lines has to run first, because it lets the old caption handle expire; the strip can then
// drop the old set before it takes the new one. replace is false so that sets posted by others
// survive. Without a strip, no handle is kept.
void dynamic_money_viewer_t::refresh() {
    build_lines();
    const std::shared_ptr<captions_t> strip = captions_t::get();
    if (!strip) return;
    auto handle = std::make_shared<int>(1);
    strip->show_lines(lines, handle, /*replace=*/false);
    caption_handles.push_back(std::move(handle));
}

void dynamic_money_viewer_t::build_lines() {
    while (!previews.empty() && previews.back().expired()) previews.pop_back();
    std::shared_ptr<preview_t> shown = previews.empty() ? nullptr : previews.back().lock();
    // Lets advance tell whether the newest live preview is the one on screen.
    if (shown) shown_serial = shown->serial;
    // The old caption entry expires when this build ends, before the new
    // one reaches the strip.
    const std::vector<std::shared_ptr<const void>> old = std::move(caption_handles);
    caption_handles.clear();
    const std::int32_t a = amount();
    lines[0][1] = {printed("%d", a), kValueWidth, 1};
    std::string change, result;
    if (shown) {
        change = tagged(change_colour(shown->change), std::abs(shown->change));
        result = tagged(kResultColour, a + shown->change);
    }
    lines[1][1] = {change, kValueWidth, 1};
    lines[2][1] = {result, kValueWidth, 1};
}

// Letting go of the newest preview uncovers an older one, whose serial differs and so causes a
// refresh. When none is live, one last refresh blanks the change and result; after that the list
// is empty and later frames return at once.
void dynamic_money_viewer_t::advance(const advance_info_t& info) {
    if (!info.advancing || previews.empty()) return;
    while (!previews.empty()) {
        if (const auto live = previews.back().lock()) {
            if (live->serial != shown_serial) refresh();
            return;
        }
        previews.pop_back();
    }
    refresh();
}

}  // namespace vessik::camp

namespace vessik::camp {
namespace {

// The youkon cells beside the money: a spacer, the label and the value.
constexpr std::size_t kSpacerCell = 2;
// These indexes must match the order in which the constructor appends the cells after the two
// money cells.
constexpr std::size_t kYoukonLabelCell = 3;
constexpr std::size_t kYoukonValueCell = 4;
constexpr std::int32_t kYoukonWidth = 40;

// Expired entries between live ones stay, so readers of the list must still check each entry.
template <typename T>
void drop_expired_ends(std::deque<std::weak_ptr<T>>& list) {
    while (!list.empty() && list.front().expired()) list.pop_front();
    while (!list.empty() && list.back().expired()) list.pop_back();
}

// Newest first holds only for lists filled at the front, as the youkon lists are; the money
// previews grow at the back.
template <typename T>
std::shared_ptr<T> newest_live(const std::deque<std::weak_ptr<T>>& list) {
    for (const auto& entry : list)
        if (auto live = entry.lock()) return live;
    return nullptr;
}

}  // namespace

dynamic_youkon_viewer_t::dynamic_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self,
                                                 system_t& system, std::int32_t kind)
    : dynamic_money_viewer_t(self, system, kind, /*refresh_now=*/false) {
    // The cells must exist on all three lines before refresh, since build_lines reaches them by
    // index. Width 0 keeps the strip from drawing them for now.
    for (auto& [line, cells] : lines) {
        cells.push_back({"", 0, 1});
        cells.push_back({"", 0, -1});
        cells.push_back({});
    }
    refresh();
}

// The list does not keep the target alive: the caller must hold the returned pointer for as long
// as the youkon columns should show.
dynamic_youkon_viewer_t::target_t dynamic_youkon_viewer_t::show_target(target_t target,
                                                                       bool refresh_now) {
    drop_expired_ends(targets);
    targets.push_front(target);
    if (refresh_now) refresh();
    return target;
}

std::shared_ptr<dynamic_youkon_viewer_t::youkon_preview_t>
dynamic_youkon_viewer_t::push_youkon_preview(std::shared_ptr<youkon_preview_t> record) {
    drop_expired_ends(youkon_previews);
    youkon_previews.push_front(record);
    // No refresh yet, so that the caption is built once, after both lists have the new entry.
    show_target(record->target, false);
    refresh();
    return record;
}

std::shared_ptr<dynamic_youkon_viewer_t::youkon_preview_t>
dynamic_youkon_viewer_t::preview_party_youkon(std::int32_t change) {
    // The record is the only owner of this target, so letting go of the preview ends both and an
    // older target can show again.
    return push_youkon_preview(std::make_shared<youkon_preview_t>(
        youkon_preview_t{change, std::make_shared<std::int32_t>(kPartyTarget)}));
}

void dynamic_youkon_viewer_t::build_lines() {
    const std::shared_ptr<std::int32_t> target = newest_live(targets);
    // Clears the last change and result, which are written again below only if a preview matches.
    for (auto& [line, cells] : lines) cells[kYoukonValueCell].text.clear();
    // A live target of 0 hides the youkon columns even when older targets are still held. With the
    // widths at 0 the money moves back to the right edge.
    if (!target || *target == 0) {
        has_preview = has_target = false;
        dynamic_money_viewer_t::build_lines();
        for (auto& [line, cells] : lines)
            for (const std::size_t cell : {kSpacerCell, kYoukonLabelCell, kYoukonValueCell})
                cells[cell].width = 0;
        return;
    }
    has_target = true;
    shown_target = target;
    dynamic_money_viewer_t::build_lines();
    const bool party = *target == kPartyTarget;
    const std::int32_t base = party ? data::ivalue_at(kYoukonVar) : 0;
    const std::int32_t label_width = party ? kLabelWidth : 0;
    lines[0][kYoukonLabelCell].text = party ? text_of(kYoukonText) : "";
    lines[0][kYoukonValueCell].text = printed("%d", base);

    std::shared_ptr<youkon_preview_t> shown;
    // Matches by the target's value, not its pointer, so a preview also shows under another target
    // object with the same number.
    for (const auto& entry : youkon_previews)
        if (auto live = entry.lock(); live && live->target && *live->target == *target) {
            shown = std::move(live);
            break;
        }
    has_preview = shown != nullptr;
    if (shown) {
        shown_preview = shown;
        lines[1][kYoukonValueCell].text =
            tagged(change_colour(shown->change), std::abs(shown->change));
        // With a base of 30 and a change of -5 this reads 25, above it 5 in the loss colour.
        lines[2][kYoukonValueCell].text = tagged(kResultColour, base + shown->change);
    }
    // Set on all lines, even those with empty texts, to keep the columns straight. For the party
    // the money's right edge moves from -55 to -185: 40 for the value, 50 for the label and 40 for
    // the spacer.
    for (auto& [line, cells] : lines) {
        cells[kYoukonValueCell].width = kYoukonWidth;
        cells[kYoukonValueCell].alignment = 1;
        cells[kSpacerCell].width = kYoukonWidth;
        cells[kYoukonLabelCell].width = label_width;
    }
}

// The money part goes first; if it refreshes, the flags and weak references below are already up
// to date and no second refresh follows. Only the shown preview and target are watched, as the end
// of a hidden one changes nothing on screen.
void dynamic_youkon_viewer_t::advance(const advance_info_t& info) {
    dynamic_money_viewer_t::advance(info);
    if (!info.advancing) return;
    if ((has_preview && shown_preview.expired()) || (has_target && shown_target.expired()))
        refresh();
}

}  // namespace vessik::camp
