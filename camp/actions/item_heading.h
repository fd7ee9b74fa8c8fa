// How an item's action menus name the item in their heading: its full name
// with colour and bonus, as far as the player knows it.
#pragma once

#include "data/items/item_labels.h"

namespace vessik::camp {

inline constexpr data::item_label_options_t kItemHeadingLabel{
    /*name_index=*/0,    /*first_kind7=*/5,
    /*first_kind8=*/10,  /*next_kind7=*/3,
    /*next_kind8=*/8,    /*with_colour=*/true,
    /*with_bonus=*/true, /*as_identified=*/false};

}  // namespace vessik::camp
