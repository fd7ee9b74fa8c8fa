// Menu objects that advance with the frame time, and their registry. A
// concrete advancable registers itself at construction (call Register from
// the most derived constructor's body) and leaves at destruction.
#pragma once

#include "ui/base_container.h"

namespace menu2 {

class CAdvancable {
public:
    virtual void Advance(double dt) = 0;
    virtual ~CAdvancable();

protected:
    CAdvancable() = default;
    CAdvancable(const CAdvancable&) = delete;
    CAdvancable& operator=(const CAdvancable&) = delete;
    // Joins the registry; the object may be advanced from the next frame on.
    void Register();
};

class CAdvancables final : public CBaseContainer<CAdvancable, no_operate_t> {
public:
    static CAdvancables& GetInstance();

    // True when added: null or an advancable already present changes nothing.
    bool Add(CAdvancable* advancable);
    // Advances every advancable once, in insertion order (newest first);
    // those added during the pass are advanced in it too.
    void AdvanceAll(double dt);
};

}  // namespace menu2
