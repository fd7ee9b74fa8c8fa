/*
 * Keeps the one shared list of objects that advance with the frame time: they join through
 * Register and leave in their destructor, both under the same critical section.
 */
#include "ui/advancable.h"

namespace menu2 {

CAdvancable::~CAdvancable() {
    std::lock_guard lock(GetCriticalSection());
    CAdvancables& registry = CAdvancables::GetInstance();
    const std::size_t index = registry.Find(this);
    // Find gives size() for an object that never registered, so the list and its version stay
    // untouched.
    if (index == registry.size()) return;
    registry.Erase(index);
    registry.AdvanceVersion();
    registry.Validate();
}

void CAdvancable::Register() {
    CAdvancables::GetInstance().Add(this);
}

CAdvancables& CAdvancables::GetInstance() {
    static CAdvancables instance;
    return instance;
}

bool CAdvancables::Add(CAdvancable* advancable) {
    if (advancable == nullptr) return false;
    std::lock_guard lock(GetCriticalSection());
    if (Find(advancable) != size()) return false;
    Insert(advancable);
    SetNeedsSort();
    AdvanceVersion();
    OnInsert();
    return true;
}

void CAdvancables::AdvanceAll(double dt) {
    Walk(/*back_to_front=*/false, [dt](CAdvancable* advancable) {
        advancable->Advance(dt);
        return false;
    });
}

}  // namespace menu2
