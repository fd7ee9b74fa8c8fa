// The base of every on-screen menu widget. A widget joins the registry
// (CWidgets) at the end of its constructor and leaves it at the start of its
// destructor; create widgets with make_shared, since the registry's walks
// hold a temporary shared reference while they call one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace menu2 {

// Menu input codes, as the registry queues them.
enum Input_ID : std::int32_t {
    kInputUp = 1,
    kInputDown = 2,
    kInputLeft = 3,
    kInputRight = 4,
    kInputPageUp = 9,
    kInputPageDown = 10,
    kInputShiftPageUp = 11,
    kInputShiftPageDown = 12,
    kInputHome = 13,
    kInputEnd = 14,
    kInputShiftHome = 15,
    kInputShiftEnd = 16,
    kInputPrevious = 17,
    kInputNext = 18,
    kInputDecide = 19,
    kInputCancel = 20,
    kInputPrimaryClick = 21,
    kInputSecondaryClick = 22,
    kInputWheelUp = 23,
    kInputWheelDown = 24,
    kInputPointer = 25,
};
inline constexpr int kInputCount = 25;

// Event flags: the low 16 bits are the modifier and button bits.
inline constexpr std::uint32_t kModShift = 0x1;
inline constexpr std::uint32_t kModControl = 0x2;
inline constexpr std::uint32_t kModAlt = 0x4;
inline constexpr std::uint32_t kButtonLeft = 0x8;
inline constexpr std::uint32_t kButtonRight = 0x10;
inline constexpr std::uint32_t kButtonMiddle = 0x20;
inline constexpr std::uint32_t kEventPressed = 0x10000;
inline constexpr std::uint32_t kEventRepeated = 0x30000;
// A pointer event sent again although the pointer did not move.
inline constexpr std::uint32_t kEventPointerResent = 0x40000;

struct SInput {
    std::int32_t code = 0;
    std::uint32_t flags = 0;
    std::int32_t x = 0, y = 0;  // pointer in client pixels
};

// Bits of the result word a widget's Input answers.
inline constexpr std::uint32_t kResultConsumed = 0x1;
inline constexpr std::uint32_t kResultTaken = 0x2;
inline constexpr std::uint32_t kResultSeen = 0x4;  // a nearer widget saw the event
inline constexpr std::uint32_t kResultPointerOver = 0x8;

class CBaseWidget {
public:
    virtual ~CBaseWidget() = default;
    virtual bool IsVisible() const = 0;
    virtual bool IsFocusable() const = 0;
    virtual bool IsTop() const = 0;
    virtual bool IsGroupFront() const = 0;
    virtual bool IsActive() const = 0;
    virtual std::uint32_t GroupStamp() const = 0;
    // Whether the widget holds a share of the long-cancel token.
    virtual bool HoldsLongCancel() const { return false; }
};

// Picks the mouse cursor while the widget is under the pointer: called with
// true when it gets the cursor and false when it loses it; answering true
// on a loss keeps the registry from restoring the default cursor.
class CHasChangeMouseCursor {
public:
    virtual ~CHasChangeMouseCursor() = default;
    std::function<bool(bool)> change_cursor;
};

class CWidget : public CBaseWidget, public std::enable_shared_from_this<CWidget> {
public:
    class CLongCancel;
    // Front first: higher group stamps first, stable among equals.
    struct GroupSortFunc {
        bool operator()(const CWidget* a, const CWidget* b) const {
            return a->group_stamp_ > b->group_stamp_;
        }
    };

    CWidget(float x, float y);
    ~CWidget() override;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    bool IsVisible() const override { return visible_; }
    bool IsFocusable() const override { return focusable_; }
    bool IsTop() const override;
    bool IsGroupFront() const override;
    bool IsActive() const override { return active_; }
    std::uint32_t GroupStamp() const override { return group_stamp_; }

    // Moves the mouse pointer onto the widget's cursor; true when it did.
    virtual bool WarpPointer(bool force, bool immediate);
    // mask_pass: the stencil mask pass, in which the widget draws only its
    // outline of coverage.
    virtual void Draw(bool mask_pass) = 0;
    // Answers the result word (kResult… bits); `seen` carries the word of
    // nearer widgets.
    virtual std::uint32_t Input(const SInput& event, std::uint32_t seen) = 0;
    virtual void OnActivityChanged(bool active);
    virtual void OnFocusChanged(bool focused);
    // Whether focus cycling (next / previous) may pick the widget: the grid
    // menus answer true.
    virtual bool TakesCycledFocus() const { return false; }

    void SetFocusable(bool focusable);
    void SetVisible(bool visible) { visible_ = visible; }
    std::uint32_t serial() const { return serial_; }
    float x() const { return x_; }
    float y() const { return y_; }

    // 0 none, 1 pending, 2 pending and forced.
    std::int32_t pointer_warp_request = 1;
    bool immediate_warp = false;
    // Work the widget has still to do; all bits set at construction.
    std::uint32_t dirty_flags = 0xFFFFFFFFu;

protected:
    void SetPosition(float x, float y) {
        x_ = x;
        y_ = y;
    }

private:
    friend class CWidgets;

    std::uint32_t serial_;
    bool visible_ = true;
    bool focusable_ = true;
    float x_, y_;
    std::uint32_t group_stamp_ = 0;
    bool active_ = false;
    std::int32_t draw_stamp_ = 0;  // the registry's draw that last drew it
};

// The shared detection of a held cancel input. At most one token exists;
// holders keep it alive.
class CWidget::CLongCancel {
public:
    std::int32_t state = 0;  // 0 new, 1 counting or fired, -1 idle
    double time = 0;         // when the hold fires; +infinity when not counting

    // on: the holder takes a reference (making the token when none lives);
    // off: the holder drops its reference.
    static void Acquire(std::shared_ptr<CLongCancel>& holder, bool on);
    // Marks the live token fired, so that a held cancel stops counting until
    // it is released.
    static void Trigger();
    // The live token, or null.
    static std::shared_ptr<CLongCancel> Live();
    // Fired: counting is over until the inputs are released.
    bool Fired() const;
};

// Resets the shared held-cancel record (state 1, time +infinity) under its
// lock, so that a cancel held while a sub-menu opens does not count on into
// it; nothing while no record lives.
void reset_input();

}  // namespace menu2
