// The shortcut viewer beside the shortcut registration: the ten slots of
// the shortcut table with their names, the edited slot's line showing what
// the highlighted command would leave there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/viewers/base_viewer.h"
#include "data/save/save_record.h"

namespace vessik::camp {

class shortcut_viewer_t : public base_viewer_t {
public:
    static constexpr std::int32_t kShortcutCharacter = 10;

    // `x`, `y`: the registration's anchor; the root stands 143 above it.
    shortcut_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t& system, float x,
                      float y, std::int32_t character, std::int32_t slot_index,
                      const data::shortcut_entry_t& target);

    // The edited slot's line for a command (76 or 78 register, 77 or 79
    // remove, anything else the slot as it is); the line lives while the
    // caller keeps it. Nothing for another character.
    std::shared_ptr<const void> preview(std::int32_t command);
    // The name of what an entry holds: text 1:id, or text 0:102 when free.
    static std::string entry_name(const data::shortcut_entry_t& entry);

    std::int32_t character;
    std::int32_t slot_index;
    data::shortcut_entry_t target;

private:
    std::shared_ptr<widget::font_text_t> add_line(std::int32_t line, const std::string& text,
                                                  std::uint32_t colour);
};

}  // namespace vessik::camp
