// A text of the game data that names one thing: its first "%s" takes the
// name and "%%" is one "%"; every other "%" sequence, a second "%s"
// included, is copied as it stands, so that a text can never read an
// argument that is not there. (battle/system/floor_queries.h's format_text
// fills every "%s" and the number conversions instead.)
#pragma once

#include <string>
#include <string_view>

namespace vessik::battle {

std::string format_name(std::string_view format, std::string_view name);

}  // namespace vessik::battle
