// The part factory: which part a figure of a kind letter gets.
#include "figure/figure.h"
#include "figure/model_part.h"
#include "figure/sprite_part.h"

namespace vessik::puppet {

std::unique_ptr<holder_t> make_part(std::uint32_t kind, const std::string& name,
                                    std::int32_t argument, std::int32_t name_style,
                                    std::int32_t model_flag, implement_t& figure) {
    if (kind == kKindSprite) return std::make_unique<sprite_t>(name, name_style);
    if (kind == kKindModel)
        return std::make_unique<model_t>(name, model_flag, argument != 0, &figure);
    // Articulated figures have no part of their own yet: they show nothing,
    // as an unknown kind does.
    return std::make_unique<sprite_t>();
}

}  // namespace vessik::puppet
