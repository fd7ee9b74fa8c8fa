// The process-wide change counters of the node lists.
#include "core/ptr_container.h"

namespace vessik::ptr_container {

int& draw_list_counter() {
    static int counter = 0;
    return counter;
}

int& advancer_list_counter() {
    static int counter = 0;
    return counter;
}

int& insertion_counter() {
    static int counter = 0;
    return counter;
}

}  // namespace vessik::ptr_container
