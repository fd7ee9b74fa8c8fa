/*
 * Ties each widget's lifetime to the registry and shares one held-cancel token among the widgets
 * that ask for it. Construction takes a serial and then registers; destruction unregisters before
 * it gives the serial back. The token is reached through a weak pointer under a lock of its own,
 * so it lives only while somebody holds a shared reference.
 */
#include "ui/widget.h"

#include <limits>

#include "core/elapsed_clock.h"
#include "ui/critical_section.h"
#include "ui/widgets.h"

namespace menu2 {
namespace {

constexpr double kNotCounting = std::numeric_limits<double>::infinity();

std::mutex& LongCancelLock() {
    static std::mutex lock;
    return lock;
}
std::weak_ptr<CWidget::CLongCancel>& LongCancelToken() {
    static std::weak_ptr<CWidget::CLongCancel> token;
    return token;
}

}  // namespace

CWidget::CWidget(float x, float y) : serial_(AcquireObjectSerial()), x_(x), y_(y) {
    CWidgets::GetInstance().Register(this);
}

CWidget::~CWidget() {
    CWidgets::GetInstance().Unregister(this);
    ReleaseObjectSerial();
}

bool CWidget::IsTop() const {
    return CWidgets::GetInstance().Top() == this;
}

bool CWidget::IsGroupFront() const {
    std::lock_guard lock(GetCriticalSection());
    CWidgets& registry = CWidgets::GetInstance();
    registry.ValidateIfNeeded();
    const std::size_t index = registry.Find(this);
    if (index == registry.size()) return false;
    // Entries run front first, so a widget leads its group when the entry before it has another
    // stamp: with stamps 5, 5, 3 these are indices 0 and 2.
    return index == 0 || registry.entries()[index - 1].element->group_stamp_ != group_stamp_;
}

bool CWidget::WarpPointer(bool, bool) {
    return false;
}
void CWidget::OnActivityChanged(bool) {}
void CWidget::OnFocusChanged(bool) {}

void CWidget::SetFocusable(bool focusable) {
    std::lock_guard lock(GetCriticalSection());
    const bool changed = focusable_ != focusable;
    focusable_ = focusable;
    // Only a change from false to true lifts a widget, and that need not be this one.
    if (changed && focusable) CWidgets::GetInstance().RaiseFirstFocusable();
}

void CWidget::CLongCancel::Acquire(std::shared_ptr<CLongCancel>& holder, bool on) {
    std::lock_guard lock(LongCancelLock());
    if (!on) {
        holder.reset();
        return;
    }
    if (holder) return;
    // An expired token locks to null, and a fresh one is then made.
    holder = LongCancelToken().lock();
    if (holder) return;
    holder = std::make_shared<CLongCancel>();
    holder->time = kNotCounting;
    LongCancelToken() = holder;
}

void CWidget::CLongCancel::Trigger() {
    std::lock_guard lock(LongCancelLock());
    if (std::shared_ptr<CLongCancel> token = LongCancelToken().lock()) {
        // A positive state with infinite time is what Fired() tests for.
        token->state = 1;
        token->time = kNotCounting;
    }
}

std::shared_ptr<CWidget::CLongCancel> CWidget::CLongCancel::Live() {
    std::lock_guard lock(LongCancelLock());
    return LongCancelToken().lock();
}

bool CWidget::CLongCancel::Fired() const {
    return state > 0 && time == kNotCounting;
}

void reset_input() {
    CWidget::CLongCancel::Trigger();
}

}  // namespace menu2
