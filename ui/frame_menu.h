// The older text menus: a vertical list of text rows inside a frame of five
// pictures, with a pulsing highlight on the selected row, scroll arrows and
// thumb, keyboard, pad, mouse and wheel control, a help balloon per row and
// one event callback through which the owner decides everything else. All
// live menus sit in one list; at most one is active and alone takes input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/text/font_preset.h"
#include "platform/gpu/types.h"
#include "ui/bokeh.h"

class D3DFont;
class D3DTexture;

class CMenu {
public:
    // Row flags.
    static constexpr std::uint32_t kRowNoHighlight = 0x2;
    static constexpr std::uint32_t kRowCentred = 0x4;
    static constexpr std::uint32_t kRowDisabled = 0x8;
    static constexpr std::uint32_t kRowNoDecide = 0x10;
    static constexpr std::uint32_t kRowRight = 0x20;

    // Menu flags.
    static constexpr std::uint32_t kDrawn = 0x1;
    static constexpr std::uint32_t kNoInput = 0x2;
    static constexpr std::uint32_t kHidden = 0x4;
    static constexpr std::uint32_t kFreeScroll = 0x8;
    static constexpr std::uint32_t kNoArrows = 0x10;
    static constexpr std::uint32_t kNoThumb = 0x20;
    static constexpr std::uint32_t kWrap = 0x40;
    static constexpr std::uint32_t kModal = 0x80;
    static constexpr std::uint32_t kNoEdges = 0x100;
    static constexpr std::uint32_t kNoBackground = 0x200;
    static constexpr std::uint32_t kJustActivated = 0x400;
    static constexpr std::uint32_t kKeepOpenedFlag = 0x800;
    static constexpr std::uint32_t kKeyboardMode = 0x1000;
    static constexpr std::uint32_t kKeyboardScroll = 0x2000;
    static constexpr std::uint32_t kPageCursor = 0x4000;
    static constexpr std::uint32_t kClosing = 0x8000;
    static constexpr std::uint32_t kBlurred = 0x20000;
    static constexpr std::uint32_t kBackdropHeld = 0x40000;

    static constexpr std::int32_t kAuto = static_cast<std::int32_t>(0x80000000u);

    // Events sent to the callback.
    enum Event : int {
        kEventInit = 0,
        kEventDecide = 1,
        kEventCancel = 2,
        kEventOverFrame = 3,
        kEventOverMark = 4,
        kEventPageUp = 5,
        kEventPageDown = 6,
        kEventLeft = 7,
        kEventRight = 8,
        kEventUp = 9,
        kEventDown = 10,
        kEventArrowUp = 11,
        kEventArrowDown = 12,
        kEventWheel = 13,
        kEventSelection = 14,
        kEventBeforeDraw = 15,
        kEventDrawRow = 16,
        kEventUpdate = 17,
        kEventAfterDraw = 18,
        kEventLayerDrawn = 19,
        kEventDestroyed = 20,
        kEventDeactivated = 21,
        kEventActivated = 22,
    };

    struct Item {
        std::uint32_t flags = 0;
        std::string text;
        std::uint32_t colour = 0xFFFFFFFFu;
        std::string help;
        std::uint32_t value = 0;
        gpu::Rect rect;  // 0, 0, text width, row height
    };
    // What event 16 points to.
    struct RowDraw {
        int index;
        gpu::Rect rect;
        const Item* item;
    };

    // (menu, event, parameter, user data) -> non-zero when handled.
    using Callback = std::function<int(CMenu*, int, std::intptr_t, std::uint32_t)>;

    // Joins the menu list; throws std::length_error("list too long") when
    // the list is full.
    CMenu();
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Configures the menu: centred horizontally, at y (kAuto centres), sized
    // by its rows. Null when the owner's answer to event 0 destroyed it.
    static CMenu* Init(CMenu* menu, std::int32_t y, std::uint32_t unused1, std::uint32_t unused2,
                       std::int32_t row_height, Callback callback, std::uint32_t user_data,
                       std::uint32_t flags);
    // The index of the new row.
    int AddItem(const Item& description);
    void CalcRect();
    void SetFont(const FontDescription& description);
    const FontDescription& font_description() const { return font_description_; }
    // While on (off at construction), a row wider than the item area is
    // drawn with a smaller font of its own that fits it.
    void SetRowFonts(bool on) { row_fonts_on_ = on; }
    // The font a row's text is drawn with: its smaller font when row fonts
    // are on and it does not fit, else the menu's font; null when no font
    // can be made.
    std::shared_ptr<D3DFont> RowFont(int index);
    int Notify(int event, std::intptr_t parameter);
    // A negative index means the selection; past the end throws
    // std::out_of_range.
    Item& GetItem(int index);
    bool GetItemRect(gpu::Rect& rect, int index) const;
    void MoveCursor(int delta);
    void Draw();

    static void Activate(CMenu* menu);
    void Deactivate();

    static void UpdateAll(double dt);
    static void DrawLayer();
    // Loads the five default frame pieces: the name with 0..4 put before its
    // extension. Always 1.
    static int SetDefaultFrame(const std::string& path);
    // This menu's own five frame pieces, named as the default ones are.
    void SetFrame(const std::string& path);
    // Drops the default frame pieces (the window's end, the device's
    // release).
    static void ReleaseDefaultFrame();
    // Every listed menu is hidden (true for none).
    static bool AllIdle();
    static void OnWindowMessage(std::uint32_t message);
    static void TrackHover();
    static CMenu* Active();
    static const std::vector<CMenu*>& List();

    std::uint32_t flags = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t row_height = 0;
    std::int32_t scroll = 0;
    std::int32_t selection = 0;
    std::int32_t layer = 0;
    std::int32_t draw_group = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
    // The font draw flags the rows' texts are drawn with; the owner may change
    // them per row on event 16.
    std::uint32_t item_font_flags = 0;
    gpu::Rect outer_rect{}, item_rect{};
    gpu::Rect up_arrow{}, down_arrow{}, thumb{};
    std::int32_t edge_width = 0, edge_height = 0, corner_width = 0, corner_height = 0;
    std::int32_t content_width = 0, content_height = 0;
    std::int32_t line_count = 1;
    double frame_time = 0;
    const std::vector<Item>& items() const { return items_; }
    bool interactive() const { return (flags & (kNoInput | kClosing)) == 0; }

private:
    bool EnsureFont();
    void DrawFrame(float scale);
    void DrawMarks(float scale);
    void DrawRows();
    void Act(int key, bool arrow_click);

    std::array<std::shared_ptr<D3DTexture>, 5> pieces_;
    FontDescription font_description_;
    std::vector<Item> items_;
    std::shared_ptr<D3DFont> font_;
    struct row_font_t {
        std::shared_ptr<D3DFont> font;
        std::int32_t area_width = 0;  // the item-area width it was made for
    };
    std::vector<row_font_t> row_fonts_;
    bool row_fonts_on_ = false;
    Callback callback_;
    std::uint32_t user_data_ = 0;
    std::unique_ptr<menu2::bokeh_t> backdrop_;
    std::int32_t wheel_accumulator_ = 0;
};

void reset_frame_menus_for_testing();
// Lowers the length of the menu list (until the next reset).
void set_frame_menu_limit_for_testing(std::size_t limit);
