// The rescue's delivery over the delivery box's save section.
#include "data/items/rescue_delivery.h"

#include "data/save/data_store.h"

namespace vessik::data {

bool BTL_CollectRescue() {
    sections().delivery.reset();
    return !sections().delivery.get().items.empty();
}

}  // namespace vessik::data
