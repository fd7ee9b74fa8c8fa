// The action menus over one row of an item-like list.
#include "camp/lists/itemlike_submenu.h"

#include "battle/system/auto_save.h"
#include "camp/core/scenario_links.h"
#include "data/records/text_table.h"

namespace vessik::camp {
namespace {

constexpr std::int32_t kRefusalVariant = 3;

std::int32_t code_of(const any::CAny* payload) {
    if (payload == nullptr || payload->kind() != any::CAny::kInt64) return 0;
    return static_cast<std::int32_t>(payload->AsInt64());
}

}  // namespace

// The row is cloned because the list may rebuild and drop its own rows while this menu is open.
itemlike_submenu_t::itemlike_submenu_t(const std::shared_ptr<itemlike_submenu_t>& self,
                                       system_t& system, const path_t& parent_path,
                                       const itemlike_data_t& row)
    : menu_node_t(self, system, parent_path), row_(row.clone()) {}

// With code -5 the text of -5 is tried first, and that of 5 only when the first is empty. A code
// of 0 or more has no second choice, so its text is returned even when empty.
std::string refusal_text(std::int32_t code) {
    data::text_table_t& texts = data::text_table();
    const auto& text = texts.get_variant(0, code, kRefusalVariant);
    if (!text.empty() || code >= 0) return text.c_str();
    return texts.get_variant(0, -code, kRefusalVariant).c_str();
}

void itemlike_submenu_ex::decide(widget::menu::menu_t::item_t*, const any::CAny* payload,
                                 const inputter::state_t& state, bool pointer) {
    const std::int32_t code = code_of(payload);
    // The code may close this menu: hold it until the result is applied.
    const std::shared_ptr<node_t> alive = weak_self().lock();
    // The result is used three ways: its sign decides on saving, apply_result acts on it, and a
    // refusal by apply_result brings up the notice. A negative result therefore skips the save but
    // is still offered to apply_result.
    const std::int32_t result = on_code(code, state, pointer);
    if (result >= 0) battle::auto_save(/*write=*/true, /*snapshot=*/false, /*with_caption=*/false);
    if (!apply_result(result, state)) notice_box().notice(refusal_text(code).c_str(), nullptr);
}

// Decoding goes through the same code_of as decide, so the captions describe the very code that a
// decide would run, including 0 for a row without an integer.
void itemlike_submenu_ex::row_captions(const any::CAny* payload, captions_t& captions) {
    focus_code(code_of(payload), captions);
}

}  // namespace vessik::camp
