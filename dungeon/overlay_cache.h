// The lookup of the layout's overlay caches: a list of weak references
// walked from the front.
#pragma once

#include <memory>
#include <vector>

namespace vessik::stratum {

// Expired entries are erased where they stand and the walk goes on; the
// first live entry that matches is answered and the rest are not looked
// at. Without a match a new object is made and appended.
template <class T, class Match, class Make>
std::shared_ptr<T> find_or_make(std::vector<std::weak_ptr<T>>& list, const Match& match,
                                const Make& make) {
    for (auto it = list.begin(); it != list.end();) {
        std::shared_ptr<T> live = it->lock();
        if (!live) {
            it = list.erase(it);
            continue;
        }
        if (match(*live)) return live;
        ++it;
    }
    std::shared_ptr<T> made = make();
    list.push_back(made);
    return made;
}

}  // namespace vessik::stratum
