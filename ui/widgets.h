// The process-wide widget registry: widgets in front-to-back order grouped by
// stamp, the active group and the focused widget, the menu inputs built from
// keyboard, pad and mouse once per frame and handed to the widgets, the
// delayed help balloon, and the drawing of every widget after the scene
// (with stencil masks between groups where the depth buffer has a stencil).
// Every operation holds GetCriticalSection().
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "graphics/sprites/balloon.h"
#include "ui/base_container.h"
#include "ui/widget.h"

namespace menu2 {

// Makes the help balloon at a screen position (pixels).
using balloon_factory_t = std::function<std::unique_ptr<CBalloon>(long x, long y)>;

class CWidgets final : public CBaseContainer<CWidget, CWidget::GroupSortFunc> {
public:
    // The registry, made (with its input state reset) on first use.
    static CWidgets& GetInstance();

    // After every validate: which group is active and who has the focus.
    void Reorder() override { UpdateActivity(); }

    // The front widget, or null.
    CWidget* Top();
    // Moves a focusable widget's entry to the front; false for a registered
    // widget that is not focusable.
    bool Raise(CWidget* widget);
    void RaiseFirstFocusable();
    // Lifts the widget's whole group above every other.
    void BringToFront(CWidget* widget);
    // Lifts the widget alone into a new topmost group.
    void Focus(CWidget* widget);
    // The widget that has the focus after cycling among the focus-cycling
    // widgets of the same group by serial (null argument: the front widget);
    // null when the registry is empty.
    CWidget* FocusNext(CWidget* widget);
    CWidget* FocusPrev(CWidget* widget);

    // Requests a help balloon after the balloon delay; the request id, or 0
    // when balloons are off or the text is empty.
    std::uint32_t ShowBalloon(const std::string& text, float x, float y, balloon_factory_t factory);
    void ClearBalloon();
    // The position of the balloon waiting for its delay; false when none is.
    bool PendingBalloon(float& x, float& y) const;
    // The id of the balloon on screen (0: none) and the live balloon.
    std::uint32_t shown_balloon() const { return shown_balloon_; }
    // The id of the balloon waiting for its delay (0: none).
    std::uint32_t pending_balloon() const { return request_ ? request_->id : 0; }
    // The registry version when the waiting balloon was requested (0: no
    // request); it differs from version() once widgets came, went or moved.
    std::uint32_t balloon_version() const { return request_ ? request_->version : 0; }
    const CBalloon* balloon() const { return balloon_.get(); }

    // The frame: inputs, dispatch, balloon timer and advancables (dt in
    // seconds), then the drawing after the scene.
    void Update(double dt);
    void Draw();

    // Input state, read by the long-cancel step and the tests.
    bool InputDown(int code) const { return states_[code - 1] == kDown; }
    // Whether the long cancel holds back the cancel input now.
    bool LongCancelCondition() const;
    // After each frame's drawing: the frame stamp becomes the previous one
    // and advances (never 0). Widgets drawn under the previous stamp get
    // input.
    void AdvanceFrameStamp();
    std::int32_t frame_stamp() const { return frame_stamp_; }
    // Stamps a widget its owner drew itself as drawn in this frame: the
    // registry's drawing skips it and the next frame gives it input.
    void MarkDrawn(CWidget* widget);
    // Starts the pointer-warp countdown (in updates) anew.
    void SetWarpCountdown(std::int32_t updates);
    // 2 while the shell glides the pointer towards a target, then counting
    // down by one per update to 0 once the glide has ended: the pointer's
    // position is not the user's until it reaches 0.
    std::int32_t glide_counter() const { return glide_counter_; }
    // The stencil reference of the last mask or contents draw.
    std::uint32_t stencil_reference() const { return stencil_reference_; }

    // Sends the pointer again in the next frame, so that widgets update what
    // lies under it (after scrolling or a change of order).
    void RequestHoverUpdate() { pointer_moved_ = true; }
    // Forgets the last pointer position, so that the next sample reports the
    // pointer as moved wherever it is.
    void ForgetPointerPosition();

    // Forgets the stencil format test (a new device) and every input and
    // balloon state; widgets stay registered.
    void ResetForTesting();

private:
    friend class CWidget;
    static constexpr std::int32_t kUp = 0;
    static constexpr std::int32_t kDown = 2;

    CWidgets();
    void Register(CWidget* widget);
    void Unregister(CWidget* widget);
    void UpdateActivity();
    CWidget* Cycle(CWidget* widget, bool next);

    void ResetInput();
    void WarpStep();
    std::uint32_t SamplePointer();
    void BuildInputs(std::uint32_t modifiers, double now);
    void LongCancelStep(std::uint32_t modifiers, double now);
    void WheelStep();
    void Dispatch();
    void BalloonTimer(double dt);
    void Queue(std::int32_t code, std::uint32_t flags);

    bool Reachable(const CWidget* widget) const;
    bool Drawable(const CWidget* widget) const;
    void TestStencil();
    int CountGroups();
    enum class pass_t { mask, contents, plain };
    void DrawPass(pass_t pass, int groups);

    std::uint32_t z_counter_ = 0;
    CWidget* focused_ = nullptr;
    std::deque<SInput> queue_;
    bool reset_pending_ = true;
    std::int32_t wheel_accumulator_ = 0;
    std::array<std::int32_t, kInputCount> states_{};
    std::array<double, kInputCount> next_repeat_{};
    std::int32_t pointer_x_ = 0, pointer_y_ = 0;
    std::weak_ptr<CWidget> cursor_owner_;
    CWidget* cursor_candidate_ = nullptr;
    bool pointer_over_ = false;
    bool pointer_moved_ = false;
    std::int32_t warp_countdown_ = 0;
    std::int32_t stencil_state_ = 0;  // 0 untested, 1 usable, -1 unusable
    std::uint32_t stencil_max_ = 0;
    std::uint32_t stencil_reference_ = 0;
    std::int32_t frame_stamp_ = 1;
    std::int32_t previous_stamp_ = 0;
    std::int32_t glide_counter_ = 0;

    struct balloon_request_t {
        std::uint32_t id = 0;
        balloon_factory_t factory;
        float x = 0, y = 0;
        double delay = 0;
        std::uint32_t version = 0;
    };
    std::unique_ptr<balloon_request_t> request_;
    std::unique_ptr<CBalloon> balloon_;
    std::uint32_t shown_balloon_ = 0;
    std::uint32_t next_request_id_ = 0;
};

}  // namespace menu2
