/*
 * Keeps the widgets in front-to-back order, feeds them input and draws them back to front. Widgets
 * with the same stamp form a group; the highest stamp marks the front group, whose widgets are
 * active, and its first entry has the focus. Update moves the pointer, samples devices into a
 * queue and dispatches it; Draw marks what it drew, and after AdvanceFrameStamp input reaches only
 * widgets drawn in the previous frame. Public methods lock the critical section and call one
 * another, so that lock must be re-entrant.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "core/input_device.h"
#include "core/shell.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "platform/win/window_keys.h"
#include "ui/advancable.h"
#include "ui/device_guards.h"

namespace menu2 {
namespace {

bool Held(int virtual_key) {
    return (vessik::core::input_device().key_state(virtual_key, false) & 0x80) != 0;
}
bool PadHeld(int button) {
    return (vessik::core::input_device().pad_button_state(button, false) & 0x80) != 0;
}

// The pad's left stick as one of up, down, left, right (0 when not pushed).
int StickDirection(const vessik::core::input_snapshot_t& pad) {
    // Each sign is divided by its own limit, so a range of -32768 to 32767 reaches exactly -1 and
    // 1. A limit that is not positive gives 0 instead of a division by zero.
    const auto axis = [&](std::int32_t value) {
        const double limit = value >= 0 ? pad.pad_maximum : -static_cast<double>(pad.pad_minimum);
        return limit > 0 ? value / limit : 0.0;
    };
    const double x = axis(pad.merged_x);
    const double y = axis(pad.merged_y);
    // Pushes shorter than half the range are ignored: (0.3, 0.3) has length 0.42 and counts as
    // none, (0.4, 0.4) has 0.57 and counts.
    if (std::hypot(x, y) < 0.5) return 0;
    constexpr double kPi = std::numbers::pi;
    double angle = std::atan2(y, x);  // y grows downwards
    // atan2 answers -π to π; the shift makes straight up, -π/2, into 3π/2, inside the up sector.
    // Right is what remains, because its sector spans angle zero.
    if (angle < 0) angle += 2 * kPi;
    if (angle >= 5 * kPi / 4 && angle < 7 * kPi / 4) return kInputUp;
    if (angle >= kPi / 4 && angle < 3 * kPi / 4) return kInputDown;
    if (angle >= 3 * kPi / 4 && angle < 5 * kPi / 4) return kInputLeft;
    return kInputRight;
}

}  // namespace

CWidgets& CWidgets::GetInstance() {
    static CWidgets* instance = new CWidgets();  // widgets may outlive static destruction
    return *instance;
}

CWidgets::CWidgets() {
    ResetInput();
}

// Called from the CWidget constructor, when virtual calls do not yet reach the derived class, so
// the order is only marked as unsorted here.
void CWidgets::Register(CWidget* widget) {
    std::lock_guard lock(GetCriticalSection());
    ValidateIfNeeded();
    // The counter returns to the front stamp, so the newcomer joins the front group: with front
    // stamp 7 it gets 7, and the next Focus hands out 8. An empty registry starts again at 1.
    z_counter_ = empty() ? 1 : entries().front().element->group_stamp_;
    widget->group_stamp_ = z_counter_;
    if (Find(widget) == size()) {
        Insert(widget);
        SetNeedsSort();
        AdvanceVersion();
        OnInsert();
    }
    // Arms WarpStep for up to two updates that find a drawn widget but no request for the pointer.
    warp_countdown_ = 2;
}

void CWidgets::Unregister(CWidget* widget) {
    std::lock_guard lock(GetCriticalSection());
    const std::size_t index = Find(widget);
    if (index == size()) return;
    // The entry goes first, so that validating below cannot reach a widget that is being
    // destroyed.
    Erase(index);
    // Dispatch uses this raw pointer after its walk, and an input handler may destroy the widget
    // before then.
    if (cursor_candidate_ == widget) cursor_candidate_ = nullptr;
    AdvanceVersion();
    Validate();
}

void CWidgets::UpdateActivity() {
    if (empty()) {
        focused_ = nullptr;
        return;
    }
    // Taken once before the hooks run, so all widgets in this pass are measured against the same
    // front group.
    const std::uint32_t front_stamp = entries().front().element->group_stamp_;
    // Hooks may change the registry: index again on every step.
    for (std::size_t i = 0; i < size(); ++i) {
        CWidget* widget = entries()[i].element;
        const bool active = widget->group_stamp_ == front_stamp;
        if (widget->active_ == active) continue;
        // Stored before the hook, which therefore sees the new state; the comparison above keeps
        // the hook from running without a change.
        widget->active_ = active;
        widget->OnActivityChanged(active);
    }
    if (empty()) return;
    CWidget* front = entries().front().element;
    if (focused_ == front) return;
    // The widget that had the focus may have left the registry, so it is looked up before it is
    // called.
    if (focused_ != nullptr && Find(focused_) != size()) focused_->OnFocusChanged(false);
    // Recorded before the gain is announced, so a nested call made from the hook finds the new
    // front and does not announce it twice.
    focused_ = front;
    front->OnFocusChanged(true);
}

CWidget* CWidgets::Top() {
    std::lock_guard lock(GetCriticalSection());
    return At(0);
}

// Lifts a widget within its own group. The answer is also true for a widget already in front or
// not registered; false means it is not focusable. The balloon goes in every case.
bool CWidgets::Raise(CWidget* widget) {
    std::lock_guard lock(GetCriticalSection());
    ClearBalloon();
    ValidateIfNeeded();
    const std::size_t index = Find(widget);
    if (index == 0 || index == size()) return true;
    if (!widget->focusable_) return false;
    // The sort goes by stamp and keeps the order of equals, so the widget becomes first of its
    // group but does not pass a group with a higher stamp.
    MoveToFront(index);
    SetNeedsSort();
    AdvanceVersion();
    return true;
}

void CWidgets::RaiseFirstFocusable() {
    std::lock_guard lock(GetCriticalSection());
    ValidateIfNeeded();
    for (std::size_t i = 0; i < size(); ++i) {
        if (!entries()[i].element->focusable_) continue;
        // When the front widget is itself focusable nothing changes, and a balloon stays up.
        if (i == 0) return;
        MoveToFront(i);
        ClearBalloon();
        SetNeedsSort();
        AdvanceVersion();
        return;
    }
}

void CWidgets::BringToFront(CWidget* widget) {
    std::lock_guard lock(GetCriticalSection());
    ValidateIfNeeded();
    const std::uint32_t old_stamp = widget->group_stamp_;
    // With stamps 5, 3, 3 and the counter at 5, bringing a 3 forward gives 5, 6, 6: the whole
    // group passes the front one and keeps its inner order.
    ++z_counter_;
    for (const entry_t& entry : entries())
        if (entry.element->group_stamp_ == old_stamp) entry.element->group_stamp_ = z_counter_;
    const std::size_t index = Find(widget);
    // A widget that is not focusable still brings its group forward, but does not become its first
    // entry.
    if (index != size() && index != 0 && widget->focusable_) MoveToFront(index);
    ClearBalloon();
    SetNeedsSort();
    AdvanceVersion();
}

void CWidgets::Focus(CWidget* widget) {
    std::lock_guard lock(GetCriticalSection());
    // No other widget has the new stamp, so this one becomes a group by itself and its former
    // companions turn inactive. Unlike Raise, this does not ask whether the widget is focusable.
    widget->group_stamp_ = ++z_counter_;
    ClearBalloon();
    SetNeedsSort();
    AdvanceVersion();
}

CWidget* CWidgets::FocusNext(CWidget* widget) {
    return Cycle(widget, /*next=*/true);
}
CWidget* CWidgets::FocusPrev(CWidget* widget) {
    return Cycle(widget, /*next=*/false);
}

CWidget* CWidgets::Cycle(CWidget* widget, bool next) {
    std::lock_guard lock(GetCriticalSection());
    CWidget* base = widget != nullptr ? widget : Top();
    if (base == nullptr) return nullptr;
    CWidget* beyond = nullptr;  // nearest serial past the base in the direction
    CWidget* wrap = nullptr;    // the end to wrap to
    // Turning the comparison round lets one loop serve both directions.
    const auto before = [next](const CWidget* a, const CWidget* b) {
        return next ? a->serial_ < b->serial_ : a->serial_ > b->serial_;
    };
    for (const entry_t& entry : entries()) {
        CWidget* candidate = entry.element;
        if (candidate == base || !candidate->focusable_ ||
            candidate->group_stamp_ != base->group_stamp_ || !candidate->TakesCycledFocus())
            continue;
        // With serials 1, 2 and 4, next from 2 finds 4 beyond it; next from 4 finds nothing beyond
        // and wraps to 1.
        if (before(base, candidate) && (beyond == nullptr || before(candidate, beyond)))
            beyond = candidate;
        if (wrap == nullptr || before(candidate, wrap)) wrap = candidate;
    }
    // The base is never its own candidate, so it is picked only when no other widget qualifies.
    CWidget* pick = beyond != nullptr ? beyond : wrap != nullptr ? wrap : base;
    Raise(pick);
    return pick;
}

std::uint32_t CWidgets::ShowBalloon(const std::string& text, float x, float y,
                                    balloon_factory_t factory) {
    std::lock_guard lock(GetCriticalSection());
    // The old balloon or request goes even if the new one is turned down below.
    ClearBalloon();
    const settings_values_t& settings = settings_values();
    if (settings.BalloonEnable == 0 || text.empty()) return 0;
    // Zero is the answer for no balloon, so the counter skips it when it wraps.
    if (++next_request_id_ == 0) next_request_id_ = 1;
    request_ = std::make_unique<balloon_request_t>();
    request_->id = next_request_id_;
    request_->factory = std::move(factory);
    request_->x = x;
    request_->y = y;
    // Milliseconds become seconds, the unit of dt in BalloonTimer.
    request_->delay = settings.BalloonTime < 0 ? 0.0 : settings.BalloonTime / 1000.0;
    request_->version = version();
    return request_->id;
}

void CWidgets::ClearBalloon() {
    std::lock_guard lock(GetCriticalSection());
    request_.reset();
    balloon_.reset();
    shown_balloon_ = 0;
}

bool CWidgets::PendingBalloon(float& x, float& y) const {
    std::lock_guard lock(GetCriticalSection());
    if (!request_) return false;
    x = request_->x;
    y = request_->y;
    return true;
}

void CWidgets::ResetInput() {
    vessik::core::input_snapshot_t snapshot;
    vessik::core::input_device().read_snapshot(snapshot);
    wheel_accumulator_ = snapshot.wheel_restart;
    // Forgetting the states means that a key still held counts as a new press in the next
    // BuildInputs.
    states_.fill(kUp);
    queue_.clear();
    // Makes SamplePointer queue a pointer event even if the pointer rests.
    pointer_moved_ = true;
    if (pointer_over_) {
        pointer_over_ = false;
        if (app::cursor_applied_state() == 2) {
            if (std::shared_ptr<CWidget> owner = cursor_owner_.lock()) {
                auto* changer = dynamic_cast<CHasChangeMouseCursor*>(owner.get());
                if (changer == nullptr || !changer->change_cursor || !changer->change_cursor(false))
                    app::SetCursorState(0);
            }
            cursor_owner_.reset();
        }
    }
}

// Lets a widget drawn outside DrawPass count as drawn: DrawPass skips it in this frame, and input
// can reach it in the next.
void CWidgets::MarkDrawn(CWidget* widget) {
    std::lock_guard lock(GetCriticalSection());
    widget->draw_stamp_ = frame_stamp_;
}

void CWidgets::SetWarpCountdown(std::int32_t updates) {
    std::lock_guard lock(GetCriticalSection());
    warp_countdown_ = updates;
}

bool CWidgets::Reachable(const CWidget* widget) const {
    // A new widget has draw stamp 0, so without the first test it would match while no frame has
    // been completed.
    return previous_stamp_ != 0 && widget->draw_stamp_ == previous_stamp_;
}

bool CWidgets::Drawable(const CWidget* widget) const {
    // The stamp test keeps a widget from being drawn twice in one frame.
    return widget->draw_stamp_ != frame_stamp_ && widget->visible_;
}

void CWidgets::WarpStep() {
    if (warp_countdown_ <= 0) return;
    const std::uint32_t front_stamp = At(0)->group_stamp_;
    bool searching = true, found = false, pending = false;
    Walk(/*back_to_front=*/false, [&](CWidget* widget) {
        // After the first successful warp the rest of the walk does nothing, so the pointer moves
        // to one widget only.
        if (!searching || !Reachable(widget)) return false;
        found = true;
        if (widget->pointer_warp_request != 0 && widget->focusable_ &&
            widget->group_stamp_ == front_stamp) {
            pending = true;
            if (widget->WarpPointer(widget->pointer_warp_request == 2, widget->immediate_warp))
                searching = false;
        }
        return false;
    });
    // A request from the front group uses up the countdown at once, whether or not the pointer
    // moved. Otherwise it drops only when a drawn widget was found, so it waits while nothing has
    // been drawn.
    if (pending)
        warp_countdown_ = 0;
    else if (found)
        --warp_countdown_;
    if (warp_countdown_ > 0) return;
    // Requests left over are cleared, so that an old one does not move the pointer when the
    // countdown is next armed.
    Walk(/*back_to_front=*/false, [](CWidget* widget) {
        widget->pointer_warp_request = 0;
        return false;
    });
}

void CWidgets::ForgetPointerPosition() {
    std::lock_guard lock(GetCriticalSection());
    // No pointer is expected at this value, so the next sample sees a move and queues an event.
    pointer_x_ = pointer_y_ = std::numeric_limits<std::int32_t>::min();
}

std::uint32_t CWidgets::SamplePointer() {
    vessik::core::shell_i& shell = vessik::core::shell();
    std::uint32_t bits = 0;
    if (Held(win::kVkShift) || Held(win::kVkLShift) || Held(win::kVkRShift)) bits |= kModShift;
    if (Held(win::kVkControl) || Held(win::kVkLControl) || Held(win::kVkRControl))
        bits |= kModControl;
    if (Held(win::kVkMenu) || Held(win::kVkLMenu) || Held(win::kVkRMenu)) bits |= kModAlt;
    if (Held(win::kVkLButton)) bits |= kButtonLeft;
    if (Held(win::kVkRButton)) bits |= kButtonRight;
    if (Held(win::kVkMButton)) bits |= kButtonMiddle;
    bool queued = false;
    if (shell.main_window_active()) {
        const vessik::core::pointer_position_t pointer = shell.system_pointer();
        // Floor keeps positions left of or above the origin apart: -0.5 becomes -1, where
        // truncation would give 0.
        const auto x = static_cast<std::int32_t>(std::floor(pointer.x));
        const auto y = static_cast<std::int32_t>(std::floor(pointer.y));
        if (x != pointer_x_ || y != pointer_y_) {
            pointer_x_ = x;
            pointer_y_ = y;
            Queue(kInputPointer, bits);
            queued = true;
        }
    }
    if (!queued && pointer_moved_) {
        Queue(kInputPointer, bits | kEventPointerResent);
        queued = true;
    }
    // Cleared only when a pointer event is queued, because Dispatch then finds out anew; without
    // an event the last answer stands.
    if (queued) pointer_over_ = false;
    pointer_moved_ = false;
    return bits;
}

void CWidgets::Queue(std::int32_t code, std::uint32_t flags) {
    // Events of every kind carry the last sampled position, so SamplePointer has to run before the
    // other steps.
    queue_.push_back({code, flags, pointer_x_, pointer_y_});
}

void CWidgets::BuildInputs(std::uint32_t modifiers, double now) {
    vessik::core::input_snapshot_t snapshot;
    const bool has_snapshot = vessik::core::input_device().read_snapshot(snapshot);
    const int stick = has_snapshot ? StickDirection(snapshot) : 0;
    const bool shift = (modifiers & kModShift) != 0;
    std::array<bool, kInputCount + 1> held{};
    held[kInputUp] = Held(win::kVkUp) || Held(win::kVkNumpad0 + 8) || stick == kInputUp;
    held[kInputDown] = Held(win::kVkDown) || Held(win::kVkNumpad0 + 2) || stick == kInputDown;
    held[kInputLeft] = Held(win::kVkLeft) || Held(win::kVkNumpad0 + 4) || stick == kInputLeft;
    held[kInputRight] = Held(win::kVkRight) || Held(win::kVkNumpad0 + 6) || stick == kInputRight;
    held[kInputPageUp] = (Held(win::kVkPrior) && !shift) || PadHeld(4) || Held(win::kVkXButton2);
    held[kInputPageDown] = (Held(win::kVkNext) && !shift) || PadHeld(5) || Held(win::kVkXButton1);
    // Shift selects a different code for the same key, so pressing Shift during a hold ends one
    // input and starts the other.
    held[kInputShiftPageUp] = Held(win::kVkPrior) && shift;
    held[kInputShiftPageDown] = Held(win::kVkNext) && shift;
    held[kInputHome] = Held(win::kVkHome) && !shift;
    held[kInputEnd] = Held(win::kVkEnd) && !shift;
    held[kInputShiftHome] = Held(win::kVkHome) && shift;
    held[kInputShiftEnd] = Held(win::kVkEnd) && shift;
    held[kInputPrevious] = (Held(win::kVkTab) && shift) || PadHeld(6);
    held[kInputNext] = (Held(win::kVkTab) && !shift) || PadHeld(7);
    held[kInputDecide] = Held(win::kVkReturn) || Held(0xC3) || PadHeld(0) || PadHeld(3);
    held[kInputCancel] = Held(win::kVkEscape) || Held(win::kVkBack) || Held(win::kVkSpace) ||
                         PadHeld(1) || PadHeld(2);
    held[kInputPrimaryClick] = Held(win::kVkLButton);
    held[kInputSecondaryClick] = Held(win::kVkRButton);
    // Opposite inputs held together cancel out.
    for (int first : {1, 3, 9, 11, 13, 15, 17, 19, 21}) {
        // Each pair is an odd code and the next one, such as up 1 with down 2 or decide 19 with
        // cancel 20. If up is held and down joins it, up is released, and it is pressed anew once
        // down is let go.
        if (held[first] && held[first + 1]) held[first] = held[first + 1] = false;
    }
    const bool long_cancel = LongCancelCondition();
    // The pointer's code lies past this range, since SamplePointer queues it.
    for (int code = 1; code <= kInputWheelDown; ++code) {
        std::int32_t& state = states_[code - 1];
        double& next = next_repeat_[code - 1];
        if (!held[code]) {
            if (state == kDown) {
                std::uint32_t flags = modifiers;
                // The press was held back while the watch ran, so a short cancel takes effect
                // here, when it is let go.
                if (code == kInputCancel && long_cancel) flags |= kEventPressed;
                Queue(code, flags);
                state = kUp;
            }
            continue;
        }
        if (state != kDown) {
            state = kDown;
            // A cancel under the long-cancel watch waits for the hold to end
            // and never repeats.
            if (code == kInputCancel && long_cancel) {
                // The time is never reached, so the repeat branch stays closed until the release.
                next = HUGE_VAL;
                continue;
            }
            Queue(code, kEventPressed);
            next = now + snapshot.repeat_delay;
        } else if (now >= next) {
            // A cancel held from before the long-cancel watch began stops
            // repeating under it, as one pressed under it never repeats.
            if (code == kInputCancel && long_cancel) {
                next = HUGE_VAL;
                continue;
            }
            Queue(code, kEventRepeated);
            // Half of the lateness is carried over: due at 10.00, seen at 10.04 with an interval
            // of 0.10, the next repeat falls at 10.12.
            next = next + (now - next) * 0.5 + snapshot.repeat_interval;
        }
    }
}

bool CWidgets::LongCancelCondition() const {
    if (empty()) return false;
    const std::shared_ptr<CWidget::CLongCancel> token = CWidget::CLongCancel::Live();
    // The front widget itself must hold a share; a token held only by a widget behind it does not
    // count.
    return token && !token->Fired() && entries().front().element->HoldsLongCancel();
}

// Turns a cancel or secondary click held for half a second into one long cancel. It works on the
// input states, so it follows BuildInputs.
void CWidgets::LongCancelStep(std::uint32_t modifiers, double now) {
    const std::shared_ptr<CWidget::CLongCancel> token = CWidget::CLongCancel::Live();
    if (!token) return;
    const bool cancel = InputDown(kInputCancel);
    const bool down = cancel || InputDown(kInputSecondaryClick);
    // A fired hold is spent until it is released: it neither fires again nor
    // counts as a short cancel at its release.
    if (token->Fired() && down) return;
    if (!LongCancelCondition() || !down) {
        // Stops a running count; the next press then starts from the full half second.
        if (token->state > 0) token->time = HUGE_VAL;
        token->state = -1;
        return;
    }
    // A new token (state 0) counts from its first press as an idle one does.
    if (token->state <= 0) token->time = now + 0.5;
    // Being positive from now on, the state keeps the deadline fixed: pressed at 3.0, it stays 3.5
    // however many updates pass.
    token->state = 1;
    if (now < token->time) return;
    if (cancel) {
        // BuildInputs withheld this press, so it is sent now; the release follows when the input
        // is let go.
        Queue(kInputCancel, modifiers | kEventPressed);
    } else {
        // The click gets a press and a release together, so it is complete while the button is
        // still down.
        Queue(kInputSecondaryClick, modifiers | kEventPressed);
        Queue(kInputSecondaryClick, modifiers);
    }
    // Fired: the inputs stay down until released, so that the hold does not
    // also count as a new press in the next frame.
    token->time = HUGE_VAL;
}

void CWidgets::WheelStep() {
    vessik::core::input_snapshot_t snapshot;
    if (settings_values().WheelEnable == 0 ||
        !vessik::core::input_device().read_snapshot(snapshot) || snapshot.wheel_threshold <= 0)
        return;
    wheel_accumulator_ += snapshot.wheel;
    int code = 0;
    // The threshold must be exceeded, not just met: with 100 and steps of 60, the second step
    // reaches 120 and gives one event. The surplus is dropped, and counting resumes from the
    // restart value.
    if (wheel_accumulator_ < -snapshot.wheel_threshold) {
        wheel_accumulator_ = snapshot.wheel_restart;
        code = kInputWheelDown;
    } else if (wheel_accumulator_ > snapshot.wheel_threshold) {
        wheel_accumulator_ = -snapshot.wheel_restart;
        code = kInputWheelUp;
    }
    if (code == 0) return;
    if (InputDown(code)) {
        Queue(code, kEventRepeated);
    } else {
        // A wheel step has no hold, so its release follows at once.
        Queue(code, kEventPressed);
        Queue(code, 0);
    }
}

void CWidgets::Dispatch() {
    cursor_candidate_ = nullptr;
    // A handler may remove the last widget, and At(0) below needs one.
    while (!queue_.empty() && !empty()) {
        const SInput event = queue_.front();
        queue_.pop_front();
        // Read again for each event, because the one before may have brought another group to the
        // front.
        const std::uint32_t front_stamp = At(0)->group_stamp_;
        std::uint32_t word = 0;
        Walk(/*back_to_front=*/false, [&](CWidget* widget) {
            // The widget may drop its owner's last reference in its input.
            const std::shared_ptr<CWidget> hold = widget->weak_from_this().lock();
            if (!widget->focusable_ || widget->group_stamp_ != front_stamp || !Reachable(widget))
                return false;
            // Each answer replaces the word and is passed on to the next widget behind, with the
            // seen bit added.
            word = widget->Input(event, word) | kResultSeen;
            if (word & kResultPointerOver) {
                pointer_over_ = true;
                auto* changer = dynamic_cast<CHasChangeMouseCursor*>(widget);
                // The walk starts at the front, so the first widget that can change the cursor
                // wins.
                if (cursor_candidate_ == nullptr && changer != nullptr && changer->change_cursor)
                    cursor_candidate_ = widget;
            }
            return (word & kResultConsumed) != 0;
        });
    }
    queue_.clear();
    std::shared_ptr<CWidget> owner = cursor_owner_.lock();
    // Over no widget, the owner loses the cursor. Over a widget with no candidate, or with no
    // pointer event in this update, the owner keeps it.
    if (!pointer_over_ || cursor_candidate_ == nullptr) {
        if (!pointer_over_ && owner) {
            auto* changer = dynamic_cast<CHasChangeMouseCursor*>(owner.get());
            if (changer == nullptr || !changer->change_cursor || !changer->change_cursor(false))
                app::SetCursorState(0);
            cursor_owner_.reset();
        }
        return;
    }
    if (owner.get() == cursor_candidate_) return;
    dynamic_cast<CHasChangeMouseCursor*>(cursor_candidate_)->change_cursor(true);
    // Kept weakly, so owning the cursor does not keep a closed widget alive.
    cursor_owner_ = cursor_candidate_->weak_from_this();
}

void CWidgets::BalloonTimer(double dt) {
    if (settings_values().BalloonEnable == 0) {
        balloon_.reset();
        shown_balloon_ = 0;
    }
    if (!request_) return;
    request_->delay -= dt;
    if (request_->delay > 0) return;
    // Moved out before the factory runs, so a factory that asks for another balloon does not
    // destroy the request it is running from.
    const std::unique_ptr<balloon_request_t> request = std::move(request_);
    if (settings_values().BalloonEnable == 0 || !request->factory) return;
    // Adding a half before truncating rounds positions that are not negative: 10.4 gives 10 and
    // 10.5 gives 11.
    balloon_ = request->factory(static_cast<long>(request->x + 0.5f),
                                static_cast<long>(request->y + 0.5f));
    if (!balloon_) return;
    balloon_->flags |= 0x10;  // shown
    shown_balloon_ = request->id;
}

void CWidgets::Update(double dt) {
    std::lock_guard lock(GetCriticalSection());
    const bool gliding = app::CursorGliding();
    // Stays at 2 during a glide and then falls to 0 over the two updates after it.
    if (gliding) glide_counter_ = 2;
    if (empty()) {
        // Input is reset once after the last widget has gone, not in every empty update.
        if (reset_pending_) {
            ResetInput();
            reset_pending_ = false;
        }
    } else {
        reset_pending_ = true;
        const double now = app::frame_clock();
        // The order matters: warping comes before sampling, sampling supplies the position and
        // modifiers for the queued events, and dispatch comes last so that it sees them all.
        WarpStep();
        const std::uint32_t modifiers = SamplePointer();
        BuildInputs(modifiers, now);
        LongCancelStep(modifiers, now);
        WheelStep();
        Dispatch();
    }
    // Balloons and advancables go on even when no widget exists.
    BalloonTimer(dt);
    if (!CAdvancables::GetInstance().empty()) CAdvancables::GetInstance().AdvanceAll(dt);
    if (!gliding && glide_counter_ > 0) --glide_counter_;
}

void CWidgets::TestStencil() {
    // Set first, so that each early return leaves the stencil marked unusable and Draw does not
    // test again; 0 means untested and 1 usable.
    stencil_state_ = -1;
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return;
    gpu::Surface* surface = nullptr;
    if (gpu::Failed(device->GetDepthStencilSurface(&surface)) || surface == nullptr) return;
    gpu::SurfaceDesc desc;
    const bool read = gpu::Succeeded(surface->GetDesc(&desc));
    surface->Release();
    if (!read) return;
    switch (desc.format) {
        case gpu::kFmtD15S1:
            // The maximum is the largest value the stencil bits hold: 1 bit gives 1, 4 bits 15, 8
            // bits 255.
            stencil_max_ = 1;
            break;
        case gpu::kFmtD24S8:
            stencil_max_ = 255;
            break;
        case gpu::kFmtD24X4S4:
            stencil_max_ = 15;
            break;
        default:
            return;
    }
    stencil_state_ = 1;
}

// Members of a group are neighbours in the walk, so counting changes of stamp is enough: 3, 3, 5
// makes two groups.
int CWidgets::CountGroups() {
    int groups = 0;
    bool first = true;
    std::uint32_t previous = 0;
    Walk(/*back_to_front=*/true, [&](CWidget* widget) {
        if (!Drawable(widget)) return false;
        if (first || widget->group_stamp_ != previous) ++groups;
        first = false;
        previous = widget->group_stamp_;
        return false;
    });
    return groups;
}

void CWidgets::DrawPass(pass_t pass, int groups) {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    const auto max = static_cast<int>(stencil_max_);
    // Farther groups take rising references below the active group's maximum.
    int counter = std::max(1, max - groups) - 1;
    bool first = true;
    std::uint32_t previous = 0;
    Walk(/*back_to_front=*/true, [&](CWidget* widget) {
        if (!Drawable(widget)) return false;
        // With a maximum of 255 and three groups the counter starts at 251, so the two farther
        // groups get 252 and 253 and the active one uses 255. With too few values, the groups
        // nearest the front share max - 1.
        if (first || widget->group_stamp_ != previous) counter = std::min(counter + 1, max - 1);
        first = false;
        previous = widget->group_stamp_;
        if (pass == pass_t::mask) {
            // Walking back to front lets a nearer group overwrite the marks of those behind it.
            stencil_reference_ = widget->active_ ? stencil_max_ : std::uint32_t(counter);
            if (device) device->SetRenderState(gpu::kRsStencilRef, stencil_reference_);
        } else if (pass == pass_t::contents && device) {
            if (widget->active_) {
                device->SetRenderState(gpu::kRsStencilFunc, gpu::kCmpAlways);
            } else {
                stencil_reference_ = std::uint32_t(counter);
                // The test passes where the reference is at least the stored mark, so a farther
                // group is cut out wherever a nearer one left a higher value.
                device->SetRenderState(gpu::kRsStencilFunc, gpu::kCmpGreaterEqual);
                device->SetRenderState(gpu::kRsStencilRef, stencil_reference_);
            }
        }
        // From here the widget is no longer Drawable in this frame. The mask pass takes this back,
        // so that both passes visit the same widgets and count the same references.
        widget->draw_stamp_ = frame_stamp_;
        widget->Draw(pass == pass_t::mask);
        // The contents pass draws the widget again.
        if (pass == pass_t::mask) --widget->draw_stamp_;
        return false;
    });
}

void CWidgets::Draw() {
    std::lock_guard lock(GetCriticalSection());
    if (!empty()) {
        if (stencil_state_ == 0) TestStencil();
        gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
        const CDeviceStateGuard guard(app::screen_scale() == 1.0 ? gpu::kTexFPoint
                                                                 : gpu::kTexFLinear);
        const int groups = stencil_state_ == 1 ? CountGroups() : 0;
        // A single group has nothing to be cut against, so it is drawn without the stencil.
        if (groups > 1 && device != nullptr) {
            // Marks start at 0, so every reference passes where no widget has drawn.
            device->Clear(0, nullptr, gpu::kClearStencil, 0, 1.0f, 0);
            vessik::graphic::state_stack_t states;
            states.render(gpu::kRsStencilEnable, 1);
            states.render(gpu::kRsStencilMask, 0xFFFFFFFFu);
            states.render(gpu::kRsStencilWriteMask, 0xFFFFFFFFu);
            states.render(gpu::kRsStencilFunc, gpu::kCmpAlways);
            states.render(gpu::kRsStencilFail, gpu::kStencilOpKeep);
            states.render(gpu::kRsStencilZFail, gpu::kStencilOpKeep);
            states.render(gpu::kRsStencilPass, gpu::kStencilOpReplace);
            states.render(gpu::kRsStencilRef, 0);
            states.render(gpu::kRsZFunc, gpu::kCmpAlways);
            DrawPass(pass_t::mask, groups);
            // The contents must not alter the marks they are tested against.
            device->SetRenderState(gpu::kRsStencilPass, gpu::kStencilOpKeep);
            DrawPass(pass_t::contents, groups);
            device->Clear(0, nullptr, gpu::kClearStencil, 0, 1.0f, 0);
        } else {
            DrawPass(pass_t::plain, 0);
        }
    }
    // Drawn last, so it lies over the widgets, and also when there are none.
    if (balloon_) balloon_->Draw();
}

void CWidgets::AdvanceFrameStamp() {
    std::lock_guard lock(GetCriticalSection());
    previous_stamp_ = frame_stamp_;
    // Zero is skipped on wrapping, because it stands for a widget never drawn and for no previous
    // frame.
    if (++frame_stamp_ == 0) frame_stamp_ = 1;
}

void CWidgets::ResetForTesting() {
    std::lock_guard lock(GetCriticalSection());
    ClearBalloon();
    stencil_state_ = 0;
    stencil_max_ = 0;
    stencil_reference_ = 0;
    cursor_owner_.reset();
    cursor_candidate_ = nullptr;
    // Cleared before ResetInput, which then leaves the mouse cursor alone.
    pointer_over_ = false;
    pointer_x_ = pointer_y_ = 0;
    warp_countdown_ = 0;
    glide_counter_ = 0;
    ResetInput();
    reset_pending_ = true;
}

}  // namespace menu2
