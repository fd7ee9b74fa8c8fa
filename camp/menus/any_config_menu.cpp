// The battle options menu.
#include "camp/menus/any_config_menu.h"

#include <array>
#include <vector>

#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/lists/row_colours.h"
#include "camp/menus/config_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/basic_string_ops.h"
#include "core/regex.h"
#include "core/registry_values.h"
#include "data/data_io.h"
#include "data/records/text_table.h"
#include "platform/win/registry.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Shows the battle settings as rows and writes a decided row back to them. Each row carries an
// integer that build() encodes and both decide() and row_captions() decode: a positive text code
// for an option or closing, a negative one for a sorting mode, nothing for the caption. A change
// goes first into the shared settings values, then where needed into the registry, and a rebuild
// redraws the marks from those values. Settings changed elsewhere reach the menu through a
// listener that lives as long as its token.
constexpr std::int32_t kLook = 20;
constexpr std::int32_t kWidth = 350;
// Three options, the caption and four modes make 8 rows; the close row in camp is the ninth, while
// a battle closes by button.
constexpr std::int32_t kRowsInCamp = 9;
constexpr std::int32_t kRowsInBattle = 8;
constexpr std::uint32_t kCaptionColour = 0xFF8CFF8Cu;
// The cursor skips the caption; it can be neither decided nor cancelled.
constexpr std::int32_t kCaptionFlags = 0x1A;
// The mode that offers the organise row everywhere: nothing is stored for
// it until another mode was.
constexpr std::int32_t kDefaultSortMode = 2;
constexpr const wchar_t* kSection = L"main";

// Indexed by sorting mode, so the order must match the stored mode numbers and the order of the
// descriptions in kSortHelp.
constexpr std::array<const char*, any_config_menu_t::kSortModes> kSortModeLabels = {
    "整頓しない", "ダンジョンでは整頓しない", "整頓できる", "自動で整頓する"};

// sort_mode_help() parses this text: what follows a run of tabs is a description, and the nth one
// belongs to mode n. A tab added to another line would shift the modes after it.
constexpr const char* kSortHelp =
    "道具を整頓するかどうかを決めます。\n\n"
    "整頓しない\t\t整頓コマンドが表示されません。\n"
    "ダンジョンでは整頓しない\tダンジョン内では整頓コマンドが表示されません。\n"
    "整頓できる\t\t整頓コマンドが表示されます。\n"
    "自動で整頓する\t\t道具一覧を開くたびに自動で整頓します。\n\n"
    "Shiftキーを押しながら道具一覧を開いたときは この設定を無視し、整頓コマンドを表示します。";

std::string code_text(std::int32_t code) {
    return data::text_table().get(0, code).c_str();
}

// Whatever the write answers the value stays changed for this run.
void store_option(const char* name, std::int32_t value) {
    // The value's four bytes match the size of a registry DWORD, so the type of `value` must stay
    // 32 bits wide.
    write_registry_value(kSection, win::kHkeyCurrentUser, name, win::kRegDword, &value,
                         sizeof value);
}

std::wstring widen(const char* text) {
    return to_wstring(basic_string_t<char>(text, -1));
}

std::string narrow(const std::wstring& text) {
    return basic_string_from_wide(text.c_str(), static_cast<std::int32_t>(text.size())).c_str();
}

}  // namespace

// For the label "X", a checked radio row gives "{00}{00} X`{00}{20}" and a checked option "{00}
// X`{20}"; unchecked, both end after the X.
std::string option_label(const std::string& label, bool checked, bool radio) {
    std::string text = std::string(radio ? "{00}" : "") + "{00} " + label;
    if (checked) text += radio ? "`{00}{20}" : "`{20}";
    return text;
}

std::string sort_mode_help(std::int32_t mode) {
    std::wstring body;
    try {
        // The expressions are compiled once, on the first call, and inside the try block because
        // construction can throw. The greedy \t+ takes two tabs as one separator, so each
        // described mode yields exactly one match.
        static const std::wregex description(L"\t+([^\t\r\n]+)");
        static const std::wregex last_line(L"([^\t\r\n].+)\\s*$");
        static const std::wregex line_breaks(L"[\r\n]+");
        const std::wstring help = widen(kSortHelp);
        std::vector<std::wstring> descriptions;
        for (std::wsregex_iterator match(help.begin(), help.end(), description), end; match != end;
             ++match)
            descriptions.push_back((*match)[1].str());
        // A mode outside the list leaves the body empty instead of reading past the descriptions.
        if (mode >= 0 && static_cast<std::size_t>(mode) < descriptions.size())
            body = L"{00}" + descriptions[static_cast<std::size_t>(mode)];
        if (mode != kDefaultSortMode) {
            std::wsmatch shift_note;
            if (std::regex_search(help, shift_note, last_line)) {
                // The line break is added only after a description, so a body without one does not
                // start with an empty line.
                if (!body.empty()) body += L'\n';
                body += shift_note[1].str();
            }
        }
        // Runs last, so that it also converts the break added above: "{00}A\nB" becomes
        // "{00}A/{00}B".
        body = std::regex_replace(body, line_breaks, L"/{00}");
    } catch (const std::exception&) {
        // The balloon shows the body as far as it was built.
    }
    return narrow(body);
}

any_config_menu_t::any_config_menu_t(const std::shared_ptr<any_config_menu_t>& self,
                                     system_t& system, const path_t& parent_path)
    : menu_node_t(self, system, parent_path) {
    if (system.balloon_viewer) balloon_hold_ = system.balloon_viewer->show();
    // Has to be set before build(), which hands it to the widget.
    position = child_position(parent_path);
    build();
}

any_config_menu_t::~any_config_menu_t() {
    // Dropped first, so that no settings notification asks for a rebuild during destruction. Left
    // to the members' own order, the balloon hold would go before it.
    settings_listener.reset();
    balloon_hold_.reset();
}

void any_config_menu_t::build() {
    const bool in_battle = io != nullptr && io->in_battle();
    menu = make_menu(
        kLook, position, in_battle ? kRowsInBattle : kRowsInCamp, kWidth, /*style=*/0,
        [in_battle](menu_t& widget, position_restorer_t::store_t&) {
            // Read afresh on each build, which is how a rebuild shows changed values.
            const settings_values_t& settings = settings_values();
            widget.add_heading(code_text(kHeading), kHeadingColour);
            const std::array<std::pair<std::int32_t, std::int32_t>, 3> options = {{
                {kSkipEnable, settings.BtlSkipEnable},
                {kTextVisible, settings.BtlTextVisible},
                {kExclamation, settings.BtlExclamation},
            }};
            for (const auto& [code, value] : options)
                widget.add_text_item(0, option_label(code_text(code), value != 0, false),
                                     any::CAny::Int64(code), kWhite, 0);
            // The empty payload reads as code 0 in decide(), which only answers with the refusal
            // sound.
            widget.add_text_item(0, option_label(code_text(kSortCaption), false, false),
                                 any::CAny(), kCaptionColour, kCaptionFlags);
            // Modes 0 to 3 become -1 to -4; the offset by one keeps mode 0 apart from code 0,
            // which means no command.
            for (std::int32_t mode = 0; mode < kSortModes; ++mode)
                widget.add_text_item(0,
                                     option_label(kSortModeLabels[static_cast<std::size_t>(mode)],
                                                  settings.BtlSortMode == mode, true),
                                     any::CAny::Int64(-mode - 1), kWhite, 0);
            if (in_battle)
                widget.add_close_button(any::CAny::Int64(kClose));
            else
                widget.add_text_item(0, option_label(code_text(kClose), false, false),
                                     any::CAny::Int64(kClose), kWhite, 0);
        });
    // A rebuild comes through here again, and this test keeps it from registering a second
    // listener.
    if (!settings_listener) {
        auto token = std::make_shared<int>(0);
        // The listener holds only a weak pointer, so it does not keep a closed menu alive.
        const std::weak_ptr<node_t> weak = weak_self();
        system->add_settings_listener(token, [weak] {
            if (auto node = weak.lock()) node->rebuild();
        });
        settings_listener = std::move(token);
    }
}

void any_config_menu_t::decide(menu_t::item_t*, const any::CAny* payload,
                               const inputter::state_t& state, bool) {
    const std::int32_t code = payload != nullptr && payload->kind() == any::CAny::kInt64
                                  ? static_cast<std::int32_t>(payload->AsInt64())
                                  : 0;
    settings_values_t& settings = settings_values();
    if (code == 0) {
        app::shell_sound().play_system_sound("se003");
    } else if (code < 0) {
        // Undoes the row encoding: code -3 gives 3 - 1 = mode 2.
        settings.BtlSortMode = -code - 1;
        // The default is written only over an existing value; skipping it then would leave the
        // earlier mode in the registry.
        if (settings.BtlSortMode != kDefaultSortMode ||
            registry_value_exists(kSection, "BtlSortMode"))
            store_option("BtlSortMode", settings.BtlSortMode);
        rebuild();
        app::shell_sound().play_system_sound("se001");
    } else if (code == kSkipEnable) {
        toggle_option("BtlSkipEnable", settings.BtlSkipEnable, 0);
    } else if (code == kTextVisible) {
        toggle_option("BtlTextVisible", settings.BtlTextVisible, 1);
    } else if (code == kExclamation) {
        toggle_option("BtlExclamation", settings.BtlExclamation, 1);
    } else if (code == kClose) {
        // Ends the notifications before the node goes, so that none rebuilds a closing menu.
        settings_listener.reset();
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
    } else {
        app::shell_sound().play_system_sound("se003");
    }
}

// `value` refers to the shared settings, so the flip takes effect at once. With `initial` 1, going
// from 1 to 0 is stored, and going back to 1 is stored too because the entry now exists. Any
// nonzero value counts as on.
void any_config_menu_t::toggle_option(const char* name, std::int32_t& value, std::int32_t initial) {
    value = value == 0 ? 1 : 0;
    if (value != initial || registry_value_exists(kSection, name)) store_option(name, value);
    rebuild();
    app::shell_sound().play_system_sound("se001");
}

void any_config_menu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    if (payload == nullptr || payload->kind() != any::CAny::kInt64) return;
    const auto code = static_cast<std::int32_t>(payload->AsInt64());
    if (code == 0 || !system->balloon_viewer) return;
    if (code > 0) {
        add_code_caption(*system, payload, captions);
        return;
    }
    const std::int32_t mode = -code - 1;
    // The range test protects the label array; sort_mode_help() makes its own.
    const char* heading = mode < kSortModes ? kSortModeLabels[static_cast<std::size_t>(mode)] : "";
    const std::string body = sort_mode_help(mode);
    captions.push_back(system->balloon_viewer
                           ->make_text_entry(balloon_viewer_t::text_t(heading, -1),
                                             balloon_viewer_t::text_t(body.c_str(), -1),
                                             /*heading_outlined=*/false, /*body_outlined=*/false)
                           .holder);
}

}  // namespace vessik::camp
