// A handle on an act target record that survives the growth of the action's
// subjects: registering a new unit appends to them, which may move a record
// that is one of them; such a record is found again by its place. A record
// kept elsewhere is held by address.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "battle/acts/act_action.h"

namespace vessik::battle::logic {

class subject_ref_t {
public:
    subject_ref_t(act::action_t& action, act::subject_t& record) : action_(action) {
        std::vector<act::subject_t>& subjects = action.subjects;
        const std::less<const act::subject_t*> before;
        if (!subjects.empty() && !before(&record, subjects.data()) &&
            before(&record, subjects.data() + subjects.size()))
            index_ = static_cast<std::size_t>(&record - subjects.data());
        else
            outside_ = &record;
    }
    act::subject_t& get() const {
        return outside_ != nullptr ? *outside_ : action_.subjects[index_];
    }

private:
    act::action_t& action_;
    act::subject_t* outside_ = nullptr;
    std::size_t index_ = 0;
};

}  // namespace vessik::battle::logic
