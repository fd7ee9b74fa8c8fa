// The operation table: layout, fade and drawing, and the guide list.
#include "interface/boxes/operation_guide.h"

#include <cmath>
#include <limits>

#include "app/frame_hooks.h"
#include "core/skip_input.h"
#include "graphics/device/device_state_records.h"
#include "graphics/text/d3d_font.h"
#include "interface/boxes/key_binding_texts.h"
#include "platform/gpu/device.h"
#include "platform/gpu/line.h"
#include "ui/bokeh.h"
#include "ui/make_font.h"

namespace vessik::Interface {
namespace {

// Serves as the rate when there is no fade and, negated, as the downward direction for nextafter
// in step.
constexpr double kNoFade = std::numeric_limits<double>::max();
constexpr float kDefaultRatio = 0.55f;
constexpr std::int32_t kHeaderRow = kFirstOperation;
// The help's own operation (the table itself) has no row.
constexpr std::int32_t kOmittedRow = 316;
constexpr std::uint32_t kFontFormat = 0x10c00;
// Column 2 holds key names, which may carry markup characters.
constexpr std::uint32_t kNoMarkup = 0x4000000;

// Cell sizes are whole pixels, so sums of them meet the table's edges exactly.
float scaled(double s, double pixels) {
    return std::floor(static_cast<float>(std::nearbyint(s * pixels)));
}

float ne(double v) {
    return static_cast<float>(std::nearbyint(v));
}

// The list owns the tables on screen: the one showing and those still fading out.
std::vector<std::shared_ptr<manual_draw_t>>& guides() {
    static std::vector<std::shared_ptr<manual_draw_t>> list;
    return list;
}

gpu::Line* make_guide_line(double s, double nominal) {
    gpu::Device* device = graphic::device();
    gpu::Line* line = nullptr;
    if (device == nullptr || gpu::Failed(gpu::CreateLine(device, &line))) return nullptr;
    // The width is always odd. At scale 1 a nominal 3 gives 2 * floor(1.875) + 1 = 3 and a nominal
    // 1 gives 1; at scale 2 a nominal 3 gives 7.
    line->SetWidth(static_cast<float>(2.0 * std::floor(s * nominal * 1.25 * 0.5) + 1.0));
    line->SetAntialias(true);
    return line;
}

std::shared_ptr<D3DFont> make_guide_font(double s, bool bold) {
    std::shared_ptr<D3DFont> font =
        menu2::MakeFont(static_cast<std::int32_t>(s * 16 * 125 / 100), /*preset=*/2, bold);
    if (font) font->flags = kFontFormat;
    return font;
}

}  // namespace

manual_draw_t::manual_draw_t(float y_ratio, double fade)
    : last_time(std::numeric_limits<double>::quiet_NaN()) {
    const double s = app::screen_scale();
    const app::content_rect_t area = app::content_rect();
    name_w = scaled(s, 200);
    col_w = scaled(s, 312);
    row_h = scaled(s, 40);
    table_w = 3 * col_w + name_w;
    // The header plus 13 body rows: operations 308 to 321 without the omitted one. A change to the
    // range of operations must change this count too.
    table_h = 14 * row_h;
    // The ratio shares out the free height: 0 puts the table at the top of the area, 1 at the
    // bottom, and NaN asks for the default. At scale 1 in a 1280 x 720 area the table is 1136 x
    // 560, so x0 is 72 and y0 is 160 * 0.55 = 88.
    const double r = std::isnan(y_ratio) ? kDefaultRatio : y_ratio;
    x0 = ne((area.right - area.left - table_w) * 0.5 + area.left);
    y0 = ne((area.bottom - area.top - table_h) * r + area.top);
    x1 = x0 + table_w;
    y1 = y0 + table_h;

    thick_line_ = make_guide_line(s, 3);
    thin_line_ = make_guide_line(s, 1);
    head_font_ = make_guide_font(s, /*bold=*/true);
    body_font_ = make_guide_font(s, /*bold=*/false);

    // A fade of 1/60 or less counts as none: the table starts fully opaque. Otherwise it starts at
    // alpha 0 and step raises it.
    fading = fade > 1.0 / 60;
    rate = fading ? 1.0 / fade : kNoFade;
    alpha = fading ? 0.0 : 1.0;

    add_quad(x0, y0, x1, y0 + row_h, 0xb300000eu);           // header row
    add_quad(x0, y0 + row_h, x0 + name_w, y1, 0xb3113172u);  // name column
    add_quad(x0 + name_w, y0 + row_h, x1, y1, 0xb3222121u);  // binding columns
    // The first corner is repeated to close the frame.
    outline = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    // The separators form one connected strip, so every other one runs upwards. The links between
    // them then lie on the table's top and bottom edges, where the outline covers them.
    bool down = true;
    for (int k = 0; k < 3; ++k) {
        const float x = x0 + name_w + static_cast<float>(k) * col_w;
        if (!(x < x1)) break;
        column_separators.push_back({x, down ? y0 : y1});
        column_separators.push_back({x, down ? y1 : y0});
        down = !down;
    }
    // The same back-and-forth path for the rows, with the links on the left and right edges.
    bool right = true;
    for (float y = y0 + row_h; y < y1; y += row_h) {
        row_separators.push_back({right ? x0 : x1, y});
        row_separators.push_back({right ? x1 : x0, y});
        right = !right;
    }
    // Must come after the quads are added, because it scales the vertices that exist at this
    // point; it also sets the first line colour.
    set_alpha(alpha);
}

manual_draw_t::~manual_draw_t() {
    if (thick_line_ != nullptr) thick_line_->Release();
    if (thin_line_ != nullptr) thin_line_->Release();
}

void manual_draw_t::add_quad(float left, float top, float right, float bottom,
                             std::uint32_t colour) {
    // Indices are relative to the vertices already present, which lets all quads share one draw
    // call.
    const auto base = static_cast<std::uint16_t>(quad_vertices.size());
    for (const auto& [x, y] :
         {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}}) {
        quad_vertices.push_back({x, y, 0.0f, 1.0f, colour});
        // Keeps the unfaded colour at the same index as its vertex, for set_alpha to start from.
        quad_colours.push_back(colour);
    }
    for (const std::uint16_t k : {0, 1, 2, 2, 3, 0})
        quad_indices.push_back(static_cast<std::uint16_t>(base + k));
}

void manual_draw_t::set_alpha(double value) {
    alpha = value;
    for (std::size_t k = 0; k < quad_vertices.size(); ++k) {
        const std::uint32_t source = quad_colours[k];
        // Scaled from the source colour each time, so rounding does not build up over a fade. A
        // source alpha of 0xb3 (179) at 0.5 becomes 89. The value must lie in 0 to 1 to fit the
        // top byte.
        const auto a = static_cast<std::uint32_t>(static_cast<double>(source >> 24) * alpha);
        quad_vertices[k].colour = (a << 24) | (source & 0xffffffu);
    }
    line_colour = (static_cast<std::uint32_t>(alpha * 255.0) << 24) | 0xffffffu;
}

void manual_draw_t::hide(double fade) {
    // The fade starts from the current alpha at a rate meant for the full range, so a table hidden
    // at alpha 0.5 is gone in half the time. The table stays in the list until the next step
    // reports it finished.
    showing = false;
    fading = fade > 1.0 / 60;
    if (fading) {
        rate = 1.0 / fade;
    } else {
        rate = kNoFade;
        set_alpha(0.0);
    }
    // Makes the next step start its clock anew, so time before the fade-out is not counted.
    last_time = std::numeric_limits<double>::quiet_NaN();
}

bool manual_draw_t::step(double now, bool skip_held) {
    // The first step after creation or hiding sees a tiny positive interval, so the fade begins
    // with almost no change.
    if (std::isnan(last_time)) last_time = std::nextafter(now, -kNoFade);
    const double dt = (skip_held ? 5.0 : 1.0) * (now - last_time);
    last_time = now;
    if (fading && dt > 0) {
        // With a fade of 0.5 the rate is 2: an interval of 0.025 moves alpha by 0.05, or by 0.25
        // while skip is held.
        const double step = dt * rate;
        double value = alpha;
        if (showing) {
            value += step;
            if (value >= 1.0) {
                value = 1.0;
                fading = false;
            }
        } else {
            value -= step;
            if (value <= 0.0) {
                value = 0.0;
                fading = false;
            }
        }
        set_alpha(value);
    }
    // True tells the caller to drop the table; a fully faded one is not drawn again.
    if (!showing && !fading) return true;
    draw();
    return false;
}

void manual_draw_t::draw() {
    gpu::Device* device = graphic::device();
    if (device == nullptr) return;
    gpu::Viewport saved_viewport;
    const bool viewport_read = !gpu::Failed(device->GetViewport(&saved_viewport));
    const gpu::Viewport screen{0, 0, 1280, 720, 0.0f, 2000.0f};
    device->SetViewport(&screen);
    {
        // Lives in its own block so that this state object ends before the viewport is put back.
        graphic::scoped_2d_state state;
        // The rectangle is rounded inwards, so the blur does not show outside the table.
        menu2::DrawBokeh(backdrop_,
                         {static_cast<int>(std::ceil(x0)), static_cast<int>(std::ceil(y0)),
                          static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1))},
                         static_cast<float>(alpha));
        std::uint32_t saved_fvf = 0;
        const bool fvf_read = !gpu::Failed(device->GetFVF(&saved_fvf));
        device->SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
        device->DrawIndexedPrimitiveUP(
            gpu::PrimitiveType::kTriangleList, 0, static_cast<std::uint32_t>(quad_vertices.size()),
            static_cast<std::uint32_t>(quad_indices.size() / 3), quad_indices.data(),
            gpu::kFmtIndex16, quad_vertices.data(), sizeof(vertex_t));
        if (fvf_read) device->SetFVF(saved_fvf);
        // Lines go over the fills, and the thick outline comes last to cover the links of the thin
        // strips. A line that could not be created is left out.
        if (thin_line_ != nullptr) {
            thin_line_->Draw(column_separators.data(),
                             static_cast<std::uint32_t>(column_separators.size()), line_colour);
            thin_line_->Draw(row_separators.data(),
                             static_cast<std::uint32_t>(row_separators.size()), line_colour);
        }
        if (thick_line_ != nullptr)
            thick_line_->Draw(outline.data(), static_cast<std::uint32_t>(outline.size()),
                              line_colour);
        draw_row(head_font_.get(), y0, kHeaderRow);
        float y = y0 + row_h;
        for (std::int32_t id = kHeaderRow + 1; id <= kLastOperation; ++id) {
            // Skipped without moving y, so the omitted operation leaves no gap.
            if (id == kOmittedRow) continue;
            draw_row(body_font_.get(), y, id);
            y += row_h;
        }
    }
    if (viewport_read) device->SetViewport(&saved_viewport);
}

void manual_draw_t::draw_row(D3DFont* font, float y, std::int32_t id) {
    if (font == nullptr) return;
    draw_cell(font, x0, y, name_w, id, 0);
    for (std::int32_t column = 1; column <= 3; ++column)
        draw_cell(font, x0 + name_w + static_cast<float>(column - 1) * col_w, y, col_w, id, column);
}

void manual_draw_t::draw_cell(D3DFont* font, float x, float y, float width, std::int32_t id,
                              std::int32_t column) {
    const std::uint32_t flags = column == 2 ? kNoMarkup : 0;
    // Text and size are worked out once per font, operation and column. Keys rebound while this
    // table exists show up only in a table made later.
    auto [entry, added] = text_cache_.try_emplace({font, id, column});
    cell_text_t& cell = entry->second;
    if (added) {
        // Mode 1 adds the move operation's name, not its keys, to operations 313 to 315.
        cell.text = key_binding_text(id, column, /*mode=*/1, /*first_only=*/false);
        const FontTextSize size = font->Measure(
            cell.text.data(), cell.text.data() + cell.text.size(), flags, nullptr, nullptr);
        cell.width = size.width;
        cell.height = size.height;
    }
    // Also keeps the division below from meeting a zero width.
    if (cell.width <= 0.0f) return;
    // A text wider than its cell is squeezed, and less so in height.
    const float sx = std::min(1.0f, width * 0.97f / cell.width);
    // In a 312 wide cell a text 400 wide gets sx = 302.64 / 400, about 0.757, and sy about 0.87.
    const float sy = std::sqrt(sx);
    std::uint32_t carried = 0, current = 0;
    // Half of the scaled size is taken off the cell's middle, which centres the text both ways.
    font->Draw(x + width / 2 - cell.width * sx / 2, y + row_h * 50 / 100 - cell.height * sy / 2,
               nullptr, 0, cell.text.data(), cell.text.data() + cell.text.size(), sx, sy, 0, flags,
               line_colour, &carried, &current, nullptr);
}

void set_operation_guide(bool show, float y_ratio, double fade) {
    auto& list = guides();
    std::erase(list, nullptr);
    // Tables already fading out are left alone, so their fade is not restarted. A new table may
    // fade in over an old one, but only the newest is marked as showing.
    for (const std::shared_ptr<manual_draw_t>& guide : list)
        if (guide->showing) guide->hide(fade);
    if (show) list.push_back(std::make_shared<manual_draw_t>(y_ratio, fade));
}

void show_operation_guide_default(bool show) {
    // NaN picks the default height and a fade of 0 switches at once.
    set_operation_guide(show, std::numeric_limits<float>::quiet_NaN(), 0.0);
}

bool is_operation_guide() {
    auto& list = guides();
    std::erase(list, nullptr);
    for (const std::shared_ptr<manual_draw_t>& guide : list)
        if (guide->showing) return true;
    return false;
}

void step_operation_guides(double now) {
    auto& list = guides();
    const bool skip = core::is_skip_held();
    // Stepping also draws, in list order, so newer tables come out on top; a finished one is
    // removed in the same pass.
    std::erase_if(list, [&](const std::shared_ptr<manual_draw_t>& guide) {
        return guide == nullptr || guide->step(now, skip);
    });
}

const std::vector<std::shared_ptr<manual_draw_t>>& operation_guides() {
    return guides();
}

void release_operation_guides() {
    // Drops the tables at once, without a fade.
    guides().clear();
}

}  // namespace vessik::Interface
