// The shortcut viewer.
#include "camp/viewers/shortcut_viewer.h"

#include <cstdio>

#include "camp/core/system.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "ui/boxes.h"

namespace vessik::camp {
namespace {

constexpr float kRise = 143.0f;
constexpr float kBoxWidth = 240.0f;
constexpr float kBoxHeight = 260.0f;
constexpr std::int32_t kTitleText = 189;
constexpr std::int32_t kFreeText = 102;
constexpr std::uint32_t kTitleColour = 0xFF3F7F3Fu;
constexpr std::uint32_t kLineColour = 0xFF000000u;
constexpr std::uint32_t kPreviewColour = 0xFFEB9358u;
constexpr std::int32_t kLineSize = 20;
constexpr float kFirstLineY = 20.0f;
constexpr float kLineStep = 24.0f;

std::string slot_line(std::int32_t slot, const std::string& name) {
    char text[512];
    // Slots are numbered from 1 and the tenth shows as 0: slot 0 gives "1", slot 9 gives "0". A
    // line too long for the buffer is cut off.
    std::snprintf(text, sizeof text, "%d %s", (slot + 1) % 10, name.c_str());
    return text;
}

}  // namespace

shortcut_viewer_t::shortcut_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system,
                                     float x, float y, std::int32_t character,
                                     std::int32_t slot_index, const data::shortcut_entry_t& target)
    : base_viewer_t(self, system, kShortcutPriority),
      character(character),
      slot_index(slot_index),
      target(target) {
    root->bone = draw::make_translation(x, y - kRise);
    auto box = std::make_shared<widget::balloon_box_t>(widget::rect_t{0, 0, kBoxWidth, kBoxHeight});
    root->children.add(box);
    // The viewer keeps the box and the fixed lines alive through parts; a preview's line is left
    // to the caller instead.
    parts.push_back(std::move(box));
    parts.push_back(add_line(0, data::text_table().get(0, kTitleText).c_str(), kTitleColour));
    if (character != kShortcutCharacter) return;
    const data::shortcut_table_t& table = data::shortcut_section();
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(table.size()); ++slot)
        if (slot != slot_index)
            parts.push_back(add_line(
                slot + 1, slot_line(slot, entry_name(table[static_cast<std::size_t>(slot)])),
                kLineColour));
}

std::string shortcut_viewer_t::entry_name(const data::shortcut_entry_t& entry) {
    if (entry.first == 0) return data::text_table().get(0, kFreeText).c_str();
    return data::text_table().get(1, static_cast<std::int32_t>(entry.first)).c_str();
}

std::shared_ptr<const void> shortcut_viewer_t::preview(std::int32_t command) {
    // The range test guards the table lookup at the end as well as the line position.
    if (character != kShortcutCharacter || slot_index < 0 || slot_index > 9) return {};
    if (command == 76 || command == 78)
        return add_line(slot_index + 1, slot_line(slot_index, entry_name(target)), kPreviewColour);
    // An empty entry stands for the cleared slot, so entry_name() gives the free text; the table
    // itself is not changed by a preview.
    if (command == 77 || command == 79)
        return add_line(slot_index + 1, slot_line(slot_index, entry_name({})), kPreviewColour);
    const data::shortcut_entry_t current =
        data::shortcut_section()[static_cast<std::size_t>(slot_index)];
    return add_line(slot_index + 1, slot_line(slot_index, entry_name(current)), kLineColour);
}

std::shared_ptr<widget::font_text_t> shortcut_viewer_t::add_line(std::int32_t line,
                                                                 const std::string& text,
                                                                 std::uint32_t colour) {
    auto widget = std::make_shared<widget::font_text_t>(
        kLineSize, 0.0f, kFirstLineY + kLineStep * static_cast<float>(line), colour, 1.0);
    widget->set_text(text);
    widget->set_align(-1, 1);
    root->children.add(widget);
    // For a preview, the caller has to hold the returned pointer for as long as the line should
    // show.
    return widget;
}

}  // namespace vessik::camp
