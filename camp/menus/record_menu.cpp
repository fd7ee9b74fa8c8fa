// The record menu and its two valet record lists.
#include "camp/menus/record_menu.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/row_colours.h"
#include "camp/menus/config_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/basic_string_ops.h"
#include "data/data_io.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kLook = 20;
constexpr std::int32_t kNameGroup = 1;
constexpr std::int32_t kRecordNameGroup = 9;
constexpr std::int32_t kReadingVariant = 2;
constexpr std::int32_t kUnmetText = 187;
constexpr std::int32_t kLevelHeader = 194;
constexpr std::int32_t kLevelHeaderVariant = 3;
constexpr std::int32_t kYourikiHeader = 158;
constexpr std::int32_t kYoukonHeader = 144;
constexpr std::int32_t kMinNameWidth = 16;
// The unmet text is centred in 24 columns, 3 columns to the right.
constexpr std::int32_t kValuesWidth = 24;
constexpr std::int32_t kUnmetShift = 3;
constexpr std::int32_t kColumn = 8;

// btRaceNo keys: the unit id in the high word, the kind in the low half of
// the low word and the flag in its high half.
constexpr std::uint32_t kOwnRaceKind = 0x10020;  // kind 0x20, flag 1
constexpr std::uint32_t kRaceKindMask = 0xFFFF;
constexpr std::uint32_t kRaceFlagShift = 16;
// Tested against the low word of the key, so the flag in bits 16 and up plays no part. Kind 0x20
// lies inside the mask (0x20 & 0x3B = 0x20), so own-race records pass this test as well.
constexpr std::uint32_t kMetRaceBits = 0x3B;

std::string text_of(std::int32_t group, std::int32_t id, std::int32_t variant = 0) {
    return data::text_table().get_variant(group, id, variant).c_str();
}

std::wstring wide(const std::string& text) {
    return to_wstring(basic_string_t<char>(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

// The text stays empty here: make_text needs the virtual values(), which is still pure while this
// constructor runs, so each derived constructor calls it in its own body.
record_menu_t::data_t::data_t(system_t& system, std::int32_t record, std::int32_t kind)
    : system(&system), record(record), kind(kind), unit(record) {}

// Formats the right-hand text once from the data as it stands at construction. Later changes to
// the valet do not reach an existing row, and clones copy the finished string.
void record_menu_t::data_t::make_text() {
    char buffer[96];
    if (kind == kUnmet) {
        const std::string unmet = text_of(0, kUnmetText);
        const auto length = static_cast<std::int32_t>(unmet.size());
        // With a 10-character text, left is (24 - 10) / 2 + 3 = 10 and right is 24 - 10 - 10 = 4.
        // Both are held at 0 or more because printf takes a negative star width as left-justify
        // with the absolute width, which would add blanks to a text that is already too long.
        const std::int32_t left = std::max(0, (kValuesWidth - length) / 2 + kUnmetShift);
        const std::int32_t right = std::max(0, kValuesWidth - length - left);
        std::snprintf(buffer, sizeof buffer, "%*s%*s%*s", left, "", length, unmet.c_str(), right,
                      "");
    } else {
        // Values 12, 340 and 5 become three right-aligned cells of 8 characters, 24 in all,
        // matching the header cells of title_right.
        const std::array<std::int32_t, 3> shown = values();
        std::snprintf(buffer, sizeof buffer, "%*d%*d%*d", kColumn, shown[0], kColumn, shown[1],
                      kColumn, shown[2]);
    }
    text = buffer;
}

std::uint32_t record_menu_t::data_t::text_colour(bool) const {
    switch (kind) {
        case kUnmet:
            return 0xFF808080u;
        case kCurrent:
            return 0xFFFFFF00u;
        default:
            return 0xFFFFFFFFu;
    }
}

void record_menu_t::data_t::show_info(focus_list_t& focus, std::int32_t) const {
    balloon_viewer_t* balloon = system->balloon_viewer.get();
    if (balloon == nullptr) return;
    // A race not met shows its name alone and never reaches balloon_entry, so its level and other
    // values are not looked up for the balloon.
    if (kind == kUnmet) {
        const std::string name = label();
        focus.push_back(
            balloon
                ->make_text_entry(
                    balloon_viewer_t::text_t(name.data(), static_cast<std::int32_t>(name.size())),
                    {}, /*heading_outlined=*/false, /*body_outlined=*/false)
                .holder);
        return;
    }
    balloon_entry(focus);
}

void record_menu_t::data_t::focus(focus_list_t& focus) const {
    show_info(focus, 0);
}

// The input is not consumed here. The returned value is the item-action result that
// menu_node_t::apply_result turns into closing a node, not record_menu_t::kClose, which is the
// text id 41.
std::int32_t record_menu_t::data_t::decide(itemlike_menu_t&, menu_t::item_t&,
                                           const inputter::state_t&, bool) const {
    app::shell_sound().play_system_sound("se001");
    return result::kClose;
}

record_menu_t::active_data_t::active_data_t(system_t& system, std::int32_t record,
                                            std::int32_t kind)
    : data_t(system, record, kind) {
    make_text();
}

std::string record_menu_t::active_data_t::label() const {
    return text_of(kNameGroup, unit);
}

std::array<std::int32_t, 3> record_menu_t::active_data_t::values() const {
    std::int32_t youkon = 0;
    // The three parts are numbered from 1, so parts of 2, 3 and 4 give a youkon of 9.
    for (std::int32_t index = 1; index <= 3; ++index) youkon += data::valet_youkon(unit, index);
    return {data::valet_level(unit), data::valet_youriki(unit), youkon};
}

void record_menu_t::active_data_t::balloon_entry(focus_list_t& focus) const {
    if (system->balloon_viewer)
        focus.push_back(system->balloon_viewer->show_valet_plain(unit).holder);
}

std::unique_ptr<itemlike_data_t> record_menu_t::active_data_t::clone() const {
    return std::make_unique<active_data_t>(*this);
}

// Copies the seven fields, so the row does not depend on the caller's record afterwards. A null
// snapshot leaves valid false.
record_menu_t::inactive_data_t::inactive_data_t(system_t& system, std::int32_t record,
                                                std::int32_t kind,
                                                const std::array<std::int32_t, 7>* snapshot)
    : data_t(system, record, kind) {
    if (snapshot != nullptr) {
        this->snapshot = *snapshot;
        valid = true;
    }
    // Must follow the snapshot copy: values() reads snapshot and valid, and run earlier it would
    // format the fallback 1, 0, 0 for an archived valet.
    make_text();
}

std::string record_menu_t::inactive_data_t::label() const {
    return text_of(kRecordNameGroup, unit);
}

std::array<std::int32_t, 3> record_menu_t::inactive_data_t::values() const {
    // Fallback for a row without a snapshot. The plugin makes such rows as kUnmet, whose text does
    // not use the values.
    if (!valid) return {1, 0, 0};
    // The level comes from the stored experience, not from a stored level.
    return {data::valet_level_for_exp(snapshot[0]), snapshot[1],
            snapshot[4] + snapshot[5] + snapshot[6]};
}

void record_menu_t::inactive_data_t::balloon_entry(focus_list_t& focus) const {
    if (!system->balloon_viewer) return;
    const std::string name = label();
    focus.push_back(
        system->balloon_viewer
            ->make_text_entry(
                balloon_viewer_t::text_t(name.data(), static_cast<std::int32_t>(name.size())), {},
                /*heading_outlined=*/false, /*body_outlined=*/false)
            .holder);
}

std::unique_ptr<itemlike_data_t> record_menu_t::inactive_data_t::clone() const {
    return std::make_unique<inactive_data_t>(*this);
}

// Builds every row up front. The race list keeps the order of the race table, while the archive
// list merges three sources, current valets, archived records and unmet races, into one order by
// reading. The order of those passes decides which source wins when a race number occurs in more
// than one.
record_menu_t::plugin_t::plugin_t(system_t& system, bool archive_list)
    : itemlike_plugin_t(system), archive_list(archive_list) {
    auto& races = info::raceno_table();
    if (!archive_list) {
        for (const info::racenoinf_t race : races.records()) {
            // The whole low word has to match, kind and flag together. A key of 0x0000000500010020
            // passes and gives valet 5 from its high word.
            if (race.key_lo() != kOwnRaceKind) continue;
            const auto valet = static_cast<std::int32_t>(race.key_hi());
            const bool held = data::dvalet_section().count(valet) != 0;
            rows.push_back(std::make_unique<active_data_t>(system, valet, held ? kKnown : kUnmet));
        }
    } else {
        // Sorted by the reading of the name; equal readings keep their order.
        std::multimap<std::wstring, std::unique_ptr<data_t>> sorted;
        // Race numbers that already have a row, shared by the three passes below. The first pass
        // to insert a number keeps it, so a current valet hides an archived record of the same
        // race, and either hides the unmet row.
        std::set<std::uint32_t> listed;
        for (const auto& entry : data::dvalet_section()) {
            const std::int32_t valet = entry.first;
            // The id goes through uint32 before it is widened, so a negative id cannot
            // sign-extend, and through uint64 before the shift, so the high word is not lost.
            // Valet 5 gives 0x0000000500010020.
            const info::racenoinf_t race =
                races.find(std::uint64_t{static_cast<std::uint32_t>(valet)} << 32 | kOwnRaceKind);
            const std::uint32_t number = race ? race.value() : 0;
            // A number of 0 means that no race number was found. It is not entered in the set, so
            // several such valets can all be listed, while a second valet with a number already
            // seen is skipped.
            if (number != 0 && !listed.insert(number).second) continue;
            sorted.emplace(wide(text_of(kNameGroup, valet, kReadingVariant)),
                           std::make_unique<active_data_t>(system, valet, kCurrent));
        }
        for (const auto& [key, record] : data::build_section()) {
            // The key of an archived record is compared with the race numbers of the current
            // valets, and also serves as its id in text group 9.
            if (key == 0 || !listed.insert(static_cast<std::uint32_t>(key)).second) continue;
            sorted.emplace(wide(text_of(kRecordNameGroup, key, kReadingVariant)),
                           std::make_unique<inactive_data_t>(system, key, kKnown, &record.fields));
        }
        for (const info::racenoinf_t race : races.records()) {
            const std::uint32_t kind_and_flag = race.key_lo();
            const std::uint32_t number = race.value();
            // Several race records can carry the same number; the insert below lets only the first
            // of them make a row.
            if ((kind_and_flag & kMetRaceBits) == 0 || number == 0) continue;
            if (!listed.insert(number).second) continue;
            const auto id = static_cast<std::int32_t>(number);
            sorted.emplace(wide(text_of(kRecordNameGroup, id, kReadingVariant)),
                           std::make_unique<inactive_data_t>(system, id, kUnmet, nullptr));
        }
        // The multimap puts equal keys in insertion order, so on equal readings current valets
        // come before archived ones and those before unmet races. The rows are unique pointers and
        // have to be moved out.
        for (auto& entry : sorted) rows.push_back(std::move(entry.second));
    }
    // Starts from the default of 16, which gives a menu width of (16 + 24) * 10 = 400; a longest
    // label of 22 gives 460.
    for (const auto& row : rows)
        name_width = std::max(name_width, static_cast<std::int32_t>(row->label().size()));
}

std::string record_menu_t::plugin_t::title() {
    return text_of(0, archive_list ? kArchive : kRaces);
}

// Each header is right-aligned in the same 8-character cells as the row values, so the two widths
// have to change together. The temporary strings live until snprintf returns, which keeps the
// c_str pointers valid.
std::string record_menu_t::plugin_t::title_right() {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%*s%*s%*s", kColumn,
                  text_of(0, kLevelHeader, kLevelHeaderVariant).c_str(), kColumn,
                  text_of(0, kYourikiHeader).c_str(), kColumn, text_of(0, kYoukonHeader).c_str());
    return buffer;
}

void record_menu_t::plugin_t::build_rows(menu_t& widget, itemlike_menu_t&) {
    // Hands out clones and keeps the originals, so the same plugin can fill a widget again after a
    // rebuild.
    for (const auto& row : rows) add_item_row(widget, row->clone());
}

// The position is taken from the opener's menu once and kept, so later builds put the menu in the
// same place even if the opener has changed.
record_menu_t::record_menu_t(const std::shared_ptr<record_menu_t>& self, system_t& system,
                             const path_t& parent_path)
    : menu_node_t(self, system, parent_path), position(child_position(parent_path)) {
    // Called here and not in menu_node_t's constructor, where build() is still pure virtual.
    build();
}

void record_menu_t::build() {
    menu = make_menu(kLook, position, /*rows=*/-1, /*width=*/-1, /*style=*/0,
                     [](menu_t& widget, position_restorer_t::store_t&) {
                         widget.add_heading(text_of(0, kHeading), kHeadingColour);
                         // Each code is both the text id of the item and the payload that decide()
                         // receives.
                         for (const std::int32_t code : {kRaces, kArchive, kClose})
                             widget.add_text_item(0, text_of(0, code), any::CAny::Int64(code),
                                                  kWhite, 0);
                     });
}

void record_menu_t::decide(menu_t::item_t* item, const any::CAny* payload,
                           const inputter::state_t& state, bool) {
    // A missing payload or one of another type becomes 0, which matches no item and ends at the
    // refusal sound.
    const std::int64_t code =
        payload != nullptr && payload->kind() == any::CAny::kInt64 ? payload->AsInt64() : 0;
    if (code == kClose) {
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
    } else if (code == kRaces || code == kArchive) {
        // Takes the scroll offset and cursor row before the list opens, while this menu is still
        // the one in use.
        const position_restorer_t::store_t layout = menu_layout(*this, menu.get());
        if (item != nullptr) item->SetMarkedColour();
        if (!make_itemlike_menu(*this, std::make_unique<plugin_t>(*system, code == kArchive))) {
            app::shell_sound().play_system_sound("se003");
            return;
        }
        // Stored only once the list is open. A saved row makes the on_activity callback build this
        // menu again when it becomes active, so a failed opening must not leave one behind.
        saved = layout;
        state.consume();
        app::shell_sound().play_system_sound("se001");
    } else {
        app::shell_sound().play_system_sound("se003");
    }
}

void record_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    add_code_caption(*system, payload, captions);
}

}  // namespace vessik::camp
