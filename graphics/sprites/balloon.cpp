// Balloon placement, nine-slice frame, tail and text lines.
#include "graphics/sprites/balloon.h"

#include <algorithm>
#include <vector>

namespace {

// Sizes a framed box around text or caller-drawn content, places it by an anchor point and draws
// it with an optional tail. A create function loads the frame picture, sets flags and line height,
// builds the rectangle from the origin and then calls Place once; Draw works from that stored
// rectangle. The shared state holds the device, which must be set before a balloon can be created,
// the default font and non-owning pointers to the existing balloons. DrawAllBalloons skips
// balloons already marked drawn, so ClearBalloonDrawnFlags has to run before they are drawn again.
struct BalloonState {
    BalloonDevice* device = nullptr;
    FontDescription default_font;
    bool default_font_set = false;
    std::vector<CBalloon*> list;
};

// Built on first use, so even a balloon constructed during static initialisation finds a ready
// list.
BalloonState& State() {
    static BalloonState state;
    return state;
}

// "\r\n" and "\n" (and "/" when asked) become "\n".
std::string NormaliseBreaks(std::string_view text, bool slash_breaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the pair collapses into one break; a '\r' without a following '\n' is copied as it
        // stands.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else if (text[i] == '\n' || (slash_breaks && text[i] == '/')) {
            out += '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

void DrawLine(BalloonFont& font, std::string_view line, std::int32_t x, std::int32_t y,
              std::uint32_t color) {
    // A shadow one pixel right and down in the body colour, left out for text that has that colour
    // itself.
    if (color != CBalloon::kBodyColor) font.Draw(line, x + 1, y + 1, CBalloon::kBodyColor);
    font.Draw(line, x, y, color);
    // Draws the text once more with its top byte divided by four: 0xFF becomes 0x3F. Below
    // 0x4000000 that quotient would be 0, so the pass is skipped.
    if (color >= 0x4000000) {
        font.Draw(line, x, y, (color & 0xFFFFFF) | ((color / 0x4000000) << 24));
    }
}

std::unique_ptr<CBalloon> MakeWithFrame() {
    auto balloon = std::make_unique<CBalloon>();
    BalloonDevice* device = State().device;
    if (device != nullptr) balloon->frame = device->LoadFramePicture();
    // Returning null destroys the balloon, whose destructor takes it off the list its constructor
    // put it on.
    if (!balloon->frame) return nullptr;
    return balloon;
}

}  // namespace

void SetBalloonDevice(BalloonDevice* device) {
    State().device = device;
}

void SetDefaultBalloonFont(const FontDescription& description) {
    State().default_font = description;
    State().default_font_set = true;
}

CBalloon::CBalloon() {
    State().list.push_back(this);
}

CBalloon::~CBalloon() {
    // Runs first, while the balloon is still listed and its members are intact.
    if (on_destroyed) on_destroyed(*this);
    auto& list = State().list;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::int32_t CBalloon::CellWidth() const {
    // The picture is a grid of four by four cells: columns 0 to 2 hold the frame, column 3 the
    // tail.
    return frame ? frame->Width() / 4 : 0;
}

std::int32_t CBalloon::CellHeight() const {
    return frame ? frame->Height() / 4 : 0;
}

// Needs a rectangle that starts at 0,0, since right and bottom are read as width and height; a
// second call would take the moved edges for the size.
void CBalloon::Place() {
    const std::int32_t ch = CellHeight();
    const std::int32_t dx = anchor.x - rect.right / 2;
    std::int32_t dy;
    if (flags & kCentred) {
        dy = anchor.y - rect.bottom / 2;
    } else {
        // Above the anchor if the height fits there, else below. With height 100, cell height 16
        // and line height 20, an anchor at y 300 gives top 300 - 100 - 16 = 184; an anchor at y 50
        // gives 50 + 16 + 20 - 16 = 70.
        dy = anchor.y < rect.bottom ? anchor.y + ch + line_height : anchor.y - rect.bottom;
        dy += no_tail ? ch : -ch;
    }
    rect.Offset(dx, dy);
}

bool CBalloon::Draw() {
    flags |= kDrawn;
    // A callback that returns true for step 1 replaces the whole drawing, and step 2 is then not
    // sent. The drawn flag is already set, so the balloon still counts as drawn.
    if (callback && callback(*this, 1, nullptr, callback_data)) return true;
    BalloonDevice* device = State().device;
    if (device != nullptr) device->BeginDraw();

    // The shift onto the screen lasts for this draw only. The anchor stays put, so the tail keeps
    // its horizontal place while the frame moves.
    const ScreenRect remembered = rect;
    if (!(flags & kNotKeptOnScreen) && device != nullptr) {
        const ScreenRect screen = device->ScreenArea();
        if (rect.left < screen.left) rect.Offset(screen.left - rect.left, 0);
        // Tested after the left edge, so a balloon wider than the screen ends up flush right;
        // likewise the bottom edge wins over the top.
        if (rect.right > screen.right) rect.Offset(screen.right - rect.right, 0);
        if (rect.top < screen.top) rect.Offset(0, screen.top - rect.top);
        if (rect.bottom > screen.bottom) rect.Offset(0, screen.bottom - rect.bottom);
    }
    const std::int32_t cw = CellWidth(), ch = CellHeight();
    const ScreenRect& r = rect;
    const auto cell = [&](int column, int row, int rows = 1) {
        return ScreenRect{column * cw, row * ch, (column + 1) * cw, (row + rows) * ch};
    };
    if (frame && !(flags & kNoFrame)) {
        const struct {
            int column, row;
            ScreenRect to;
        } pieces[] = {
            {0, 0, {r.left, r.top, r.left + cw, r.top + ch}},
            {2, 0, {r.right - cw, r.top, r.right, r.top + ch}},
            {2, 2, {r.right - cw, r.bottom - ch, r.right, r.bottom}},
            {0, 2, {r.left, r.bottom - ch, r.left + cw, r.bottom}},
            {1, 0, {r.left + cw, r.top, r.right - cw, r.top + ch}},
            {1, 2, {r.left + cw, r.bottom - ch, r.right - cw, r.bottom}},
            {0, 1, {r.left, r.top + ch, r.left + cw, r.bottom - ch}},
            {2, 1, {r.right - cw, r.top + ch, r.right, r.bottom - ch}},
            {1, 1, {r.left + cw, r.top + ch, r.right - cw, r.bottom - ch}},
        };
        for (const auto& piece : pieces)
            frame->DrawQuad(cell(piece.column, piece.row), piece.to, color);
    }
    if (frame && no_tail == 0) {
        ScreenRect source = cell(3, 0, 2);
        const std::int32_t left = anchor.x - cw / 2;
        // kTailTop wins over kTailBottom; with neither, the shifted rectangle decides by whether
        // the anchor lies above it.
        const bool at_top = (flags & kTailTop) || (!(flags & kTailBottom) && anchor.y < r.top);
        std::int32_t top;
        if (at_top) {
            std::swap(source.top, source.bottom);
            // The tail is two cells tall: one cell and a pixel stick out above the frame, the rest
            // overlaps it. At the bottom exactly one cell sticks out.
            top = r.top - (ch + 1);
        } else {
            top = r.bottom - ch;
        }
        frame->DrawQuad(source, {left, top, left + cw, top + 2 * ch}, color);
    }
    // With an icon the text starts five cells in: one for the border and four for the icon.
    ScreenPoint content{r.left + (icon ? 5 * cw : cw), r.top + ch};
    if (text_state >= 0) {
        std::int32_t y = content.y;
        if (font && !title.empty()) {
            DrawLine(*font, title, content.x, y, kTitleColor);
            y += line_height;
        }
        if (font && !body.empty()) {
            std::size_t start = 0;
            // The <= lets a body ending in a break draw its empty last line: for "a\n" the second
            // round starts at 2, equal to the size, and then start becomes 3 and the loop ends.
            while (start <= body.size()) {
                const std::size_t end = std::min(body.find('\n', start), body.size());
                DrawLine(*font, std::string_view(body).substr(start, end - start), content.x, y,
                         kBodyColor);
                y += line_height;
                start = end + 1;
            }
        }
        if (icon) {
            const std::int32_t x = r.left + cw;
            // The icon is four cells high and ends 1.4 cells above the bottom edge: with 16-pixel
            // cells its top is 22 + 64 = 86 pixels above that edge.
            const std::int32_t top = r.bottom - static_cast<std::int32_t>(ch * 1.4) - 4 * ch;
            icon->DrawQuad({0, 0, icon->Width(), icon->Height()},
                           {x, top, x + 4 * cw, top + 4 * ch}, 0xFFFFFFFF);
        }
    }
    if (device != nullptr) device->EndDraw();
    // Sent before the rectangle is restored, so the callback sees the balloon where it was drawn,
    // along with the content's top-left corner.
    if (callback) callback(*this, 2, &content, callback_data);
    rect = remembered;
    return true;
}

std::unique_ptr<CBalloon> CreateBalloon(std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height, CBalloon::ContentCallback callback,
                                        void* data, std::uint32_t flags) {
    std::unique_ptr<CBalloon> balloon = MakeWithFrame();
    if (!balloon) return nullptr;
    const std::int32_t cw = balloon->CellWidth(), ch = balloon->CellHeight();
    balloon->anchor = {x, y};
    // Place reads the line height and the flags, so both are set before it is called.
    balloon->line_height = 1;
    balloon->flags = flags;
    balloon->rect = {0, 0, width + 2 * cw, height + ((flags & CBalloon::kCentred) ? 2 : 3) * ch};
    balloon->Place();
    balloon->text_state = 0;
    balloon->state_value = 1;
    balloon->callback = std::move(callback);
    balloon->callback_data = data;
    // Step 0 comes once the balloon is fully set up; returning true cancels the creation and
    // destroys it.
    if (balloon->callback && balloon->callback(*balloon, 0, nullptr, data)) return nullptr;
    return balloon;
}

std::unique_ptr<CBalloon> CreateTextBalloon(std::int32_t x, std::int32_t y, std::string_view text,
                                            const FontDescription* description,
                                            std::uint32_t flags) {
    std::unique_ptr<CBalloon> balloon = MakeWithFrame();
    if (!balloon) return nullptr;
    const BalloonState& state = State();
    const FontDescription& chosen =
        description != nullptr
            ? *description
            : (state.default_font_set ? state.default_font : DefaultFontPreset().regular);
    if (state.device != nullptr) balloon->font = state.device->CreateFont(chosen);
    if (!balloon->font) return nullptr;
    balloon->body = NormaliseBreaks(text, (flags & CBalloon::kSlashBreaks) != 0);
    balloon->anchor = {x, y};
    balloon->flags = flags;
    std::int32_t width = 0, lines = 1;
    balloon->font->Measure(balloon->body, &width, &lines);
    lines = std::max(lines, 1);
    const std::int32_t font_height = balloon->font->Height();
    balloon->line_height = font_height * 120 / 100;
    // Drops the gap below the last line: with font height 20 a line takes 24, so three lines need
    // 72 - 4 = 68.
    std::int32_t text_height = lines * balloon->line_height - font_height * 20 / 100;
    if (!balloon->title.empty()) text_height += balloon->line_height;
    const std::int32_t cw = balloon->CellWidth(), ch = balloon->CellHeight();
    balloon->rect = {0, 0, width + (balloon->icon ? 6 : 2) * cw, text_height + 2 * ch};
    balloon->Place();
    balloon->text_state = 0;
    balloon->state_value = 1;
    return balloon;
}

void DrawAllBalloons() {
    // Drawing runs callbacks that may create or destroy balloons, so the loop walks a copy and
    // looks each pointer up in the real list before using it. Balloons added meanwhile wait for
    // the next call.
    const std::vector<CBalloon*> snapshot = State().list;
    for (CBalloon* balloon : snapshot) {
        if (std::find(State().list.begin(), State().list.end(), balloon) == State().list.end()) {
            continue;
        }
        if (!(balloon->flags & (CBalloon::kDrawn | CBalloon::kHidden))) balloon->Draw();
    }
}

void ClearBalloonDrawnFlags() {
    for (CBalloon* balloon : State().list) balloon->flags &= ~CBalloon::kDrawn;
}

std::size_t BalloonCount() {
    return State().list.size();
}

std::vector<CBalloon*> BalloonList() {
    // A copy of the pointers, which own nothing: one dangles as soon as its balloon is destroyed.
    return State().list;
}
