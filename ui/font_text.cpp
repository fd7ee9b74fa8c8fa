/*
 * Lays out and draws one string, with an optional effect pass beneath it. The setters raise
 * serials, and layout compares them with the ones it last laid out, so unchanged text is not
 * measured again. Layout turns the world matrix into a vertical scale, picks a font of the
 * resulting pixel height from a shared cache and stores the alignment offset. Draw runs layout
 * first, moves the anchor through the matrix, adds the offset, then draws the effect and the text.
 * The matrix, its scale and the font cache are shared by the live texts.
 */
#include "ui/font_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "app/frame_hooks.h"
#include "core/draw_state.h"
#include "core/rounding.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_user_icon.h"
#include "ui/make_font.h"

namespace vessik::widget {

// Shared by every font text: the last world matrix and its vertical scale,
// and the fonts by pixel size, style and weight.
struct font_text_t::data_t {
    std::shared_ptr<const graphic::matrix_t> matrix = graphic::identity_matrix();
    float vertical_scale = 1.0f;
    std::unordered_map<std::int32_t, std::map<std::int32_t, std::array<std::weak_ptr<D3DFont>, 2>>>
        fonts;
};

namespace {

std::shared_ptr<font_text_t::data_t> SharedData() {
    // The static holds a weak pointer, so the shared data and its font cache go away with the last
    // text and are built anew for the next one.
    static std::weak_ptr<font_text_t::data_t> shared;
    std::shared_ptr<font_text_t::data_t> data = shared.lock();
    if (!data) {
        data = std::make_shared<font_text_t::data_t>();
        shared = data;
    }
    return data;
}

// v rotated by the inverse of the unit quaternion q.
graphic::vector3_t RotateInverse(const graphic::quaternion_t& q, const graphic::vector3_t& v) {
    // Negating the vector part inverts the rotation only for a quaternion of length 1, which is
    // why layout normalises it first.
    const float qx = -q.x, qy = -q.y, qz = -q.z, qw = q.w;
    const float tx = 2 * (qy * v.z - qz * v.y);
    const float ty = 2 * (qz * v.x - qx * v.z);
    const float tz = 2 * (qx * v.y - qy * v.x);
    return {v.x + qw * tx + (qy * tz - qz * ty), v.y + qw * ty + (qz * tx - qx * tz),
            v.z + qw * tz + (qx * ty - qy * tx)};
}

struct offset_set_t {
    std::vector<float> base;  // x, y pairs
    float strength = 0, exponent = 1;
    std::map<std::int32_t, std::vector<float>> scaled;  // by size key

    offset_set_t(std::vector<float> offsets, float base_strength) : base(std::move(offsets)) {
        // More offsets mean more overlapping copies, so each gets weaker: the 8 pairs of the axes
        // set with base strength 1.5 get strength 1.5 / sqrt(8), about 0.53, and exponent 8^0.25,
        // about 1.68.
        const float n = static_cast<float>(base.size() / 2);
        strength = base_strength / std::sqrt(n);
        exponent = std::pow(n, 0.25f);
    }
};

std::vector<float> AxesAndDiagonals() {
    return {0, -1, 0, 1, -1, 0, 1, 0, -0.71f, -0.71f, 0.71f, -0.71f, -0.71f, 0.71f, 0.71f, 0.71f};
}

std::vector<float> Rings() {
    std::vector<float> offsets;
    constexpr double kPi = 3.14159265358979323846;
    double spacing = 5 * kPi / 12;
    for (double r = 5.0 / 3; r <= 4; r += 2.0 / 3) {
        // The point count follows the circumference: radius 5/3 gives 8 points, and the later
        // rings give 10, 12 and 13, since the spacing widens by a tenth per ring. That makes 43
        // pairs.
        const int n = static_cast<int>(std::lround(2 * kPi * r / spacing));
        const double step = 2 * kPi / n;
        for (int k = 0; k < n; ++k) {
            const double angle = -step / 2 + k * step;
            offsets.push_back(static_cast<float>(r * std::cos(angle)));
            offsets.push_back(static_cast<float>(r * std::sin(angle)));
        }
        spacing *= 1.1;
    }
    return offsets;
}

offset_set_t& OffsetSet(char name) {
    static offset_set_t shadow({-0.75f, -0.75f, 0.9f, 0.45f, 0.45f, 0.9f, 0.9f, 0.9f, 1.5f, 1.5f},
                               1.0f);
    static offset_set_t axes(AxesAndDiagonals(), 1.5f);
    static offset_set_t rotated({-0.92f, -0.38f, 0.92f, -0.38f, -0.92f, 0.38f, 0.92f, 0.38f, -0.38f,
                                 -0.92f, 0.38f, -0.92f, -0.38f, 0.92f, 0.38f, 0.92f},
                                1.0f);
    static offset_set_t outer = [] {
        std::vector<float> offsets = AxesAndDiagonals();
        const float more[] = {-1.61f,  -0.665f, 1.61f,  -0.665f, -1.61f,  0.665f, 1.61f,  0.665f,
                              -0.665f, -1.61f,  0.665f, -1.61f,  -0.665f, 1.61f,  0.665f, 1.61f};
        offsets.insert(offsets.end(), std::begin(more), std::end(more));
        return offset_set_t(std::move(offsets), 1.5f);
    }();
    static offset_set_t rings(Rings(), 1.0f);
    switch (name) {
        case 'S':
            return shadow;
        case 'D':
            return axes;
        case 'R':
            return rotated;
        case 'O':
            return outer;
        default:
            return rings;
    }
}

}  // namespace

effect_offsets_t effect_offsets(std::int32_t kind, std::int32_t pixel_height) {
    if (kind < 1 || kind > 3) return {};
    const bool large = pixel_height >= 25;
    // From 25 pixels up the outlines change sets. 'G' has no case of its own in OffsetSet and
    // takes the default, the rings.
    const char name = kind == 1 ? 'S' : kind == 2 ? (large ? 'R' : 'D') : (large ? 'G' : 'O');
    offset_set_t& set = OffsetSet(name);
    const float h = static_cast<float>(pixel_height);
    const auto key = static_cast<std::int32_t>(round_half_even_float(h / 24 * 20));
    auto found = set.scaled.find(key);
    if (found == set.scaled.end()) {
        // The factor is 2 up to height 20, falls to 1 at height 24 and then grows with the key:
        // height 48 gives key 40 and factor 2 again.
        const float factor =
            std::max(std::clamp(2 - (h - 20) * 0.25f, 1.0f, 2.0f), static_cast<float>(key) / 20);
        std::vector<float> scaled = set.base;
        for (float& v : scaled) v *= factor;
        found = set.scaled.emplace(key, std::move(scaled)).first;
    }
    // The pointer leads into a static map whose entries do not move when others are added, so it
    // stays valid after later calls.
    return {&found->second, set.strength, set.exponent};
}

std::uint32_t effect_pass_alpha(std::uint32_t alpha_byte, const effect_offsets_t& set) {
    const double a = alpha_byte;
    // With strength 0.375 and exponent 2 (16 pairs at base 1.5), alpha 255 gives 95 and alpha 128
    // gives 12, so a fading text loses its effect faster than its own colour.
    const double f = alpha_byte < 255 ? std::pow(a / 255, set.exponent) : 1.0;
    const double pass = std::trunc(a * f * set.strength);
    return static_cast<std::uint32_t>(std::clamp(pass, 0.0, 255.0));
}

font_text_t::font_text_t(std::int32_t size, float x, float y, std::uint32_t colour, double alpha)
    : data_(SharedData()), size_(size) {
    set_position(x, y);
    set_color(colour);
    set_alpha(alpha);
    // One less than the current serials, and set after the setters above, so the first layout
    // finds the text out of date.
    laid_geometry_ = geometry_serial - 1;
    laid_content_ = content_serial - 1;
}

font_text_t::~font_text_t() = default;

font_text_t& font_text_t::set_text(const std::string& text) {
    if (text != text_) {
        text_ = text;
        ++content_serial;
    }
    return *this;
}

font_text_t& font_text_t::set_text_move(std::string&& text) {
    if (text != text_) {
        text_ = std::move(text);
        ++content_serial;
    }
    return *this;
}

font_text_t& font_text_t::set_text_format(const char* format, ...) {
    // Bounded: a longer result is cut at the buffer's end.
    char buffer[kFormatLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // A negative result is a formatting error and empties the text. Otherwise vsnprintf reports
    // the uncut length, so 5000 is reduced to the 4095 characters the buffer really holds.
    if (written < 0) return set_text_move(std::string());
    return set_text_move(std::string(
        buffer, std::min<std::size_t>(static_cast<std::size_t>(written), kFormatLimit)));
}

void font_text_t::layout(const draw::context_t& context) {
    data_t& data = *data_;
    // The pointers are compared first as the cheap case, then the contents. The matrix may have
    // been stored by another text, whose scale is then reused.
    const bool same = data.matrix == context.transform ||
                      (data.matrix && context.transform && *data.matrix == *context.transform);
    if (!same || needs_decomposition_) {
        data.matrix = context.transform;
        needs_decomposition_ = false;
        data.vertical_scale = 1;
        graphic::vector3_t scale, translation;
        graphic::quaternion_t rotation;
        if (decompose_transform(context.transform, scale, rotation, translation)) {
            const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                           rotation.z * rotation.z + rotation.w * rotation.w);
            if (length > 0) {
                rotation.x /= length;
                rotation.y /= length;
                rotation.z /= length;
                rotation.w /= length;
            }
            const bool turned =
                rotation.x != 0 || rotation.y != 0 || rotation.z != 0 || rotation.w != 1;
            // The scale vector is turned back by the rotation before its y is taken. The result
            // can be negative, hence the fabs in the pixel size below.
            data.vertical_scale = turned ? RotateInverse(rotation, scale).y : scale.y;
        } else if (context.transform) {
            // A collapsed transform has no rotation to undo: its vertical
            // scale is the length of its second row (0 for a zero scale).
            const auto& row = context.transform->m[1];
            data.vertical_scale = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        }
    }
    // Size 24 at scale 1.5 gives 36 pixels; a scale of 0 still gives 1, so the font request stays
    // valid.
    const std::int32_t pixels = std::max(
        1, static_cast<std::int32_t>(
               round_half_even_float(std::fabs(static_cast<float>(size_) * data.vertical_scale))));
    bool font_changed = false;
    if (!font_ || pixel_size_ != pixels) {
        // Letting go of the old font first allows it to be freed before a new one is made, if this
        // text was its last user. The cache holds weak pointers and keeps no font alive.
        font_.reset();
        pixel_size_ = pixels;
        std::weak_ptr<D3DFont>& entry = data.fonts[pixels][style][bold ? 1 : 0];
        font_ = entry.lock();
        if (!font_) {
            const int preset = style == 1 ? 1 : style == 2 ? 3 : 2;
            const std::int32_t texture = app::screen_scale() < 1.35 ? 512 : 1024;
            font_ = menu2::MakeFont(pixels, preset, bold, 0, texture);
            entry = font_;
        }
        font_changed = true;
    }
    if (!font_changed && laid_geometry_ == geometry_serial && laid_content_ == content_serial)
        return;
    laid_geometry_ = geometry_serial;
    laid_content_ = content_serial;
    offset_ = {0, 0};
    // Without a font the offset stays 0, and the next layout tries to make one again because font_
    // is still null.
    if (!font_) return;
    ++layouts_;
    const FontTextSize size = font_->Measure(text_.data(), text_.data() + text_.size(),
                                             format_flags & ~7u, nullptr, icons());
    const float w = size.width, h = size.height;
    float ox = horizontal == -1 ? 0.0f : horizontal == 0 ? -w * 0.5f : -w;
    const float p =
        static_cast<float>(std::abs(font_->shared->description.log_font.height)) * 0.25f;
    // With font height 24 and text height 32, p is 6 and the offsets are -6, -15, -22 and -26 for
    // vertical -1, 0, 1 and other values.
    float oy = vertical == -1  ? -p
               : vertical == 0 ? -(p + h * 0.625f * 0.45f)
               : vertical == 1 ? -(h * 0.625f * 0.8f + p)
                               : -(h * 0.625f + p);
    offset_ = {round_half_even_float(ox), round_half_even_float(oy)};
}

const FontIconSet* font_text_t::icons() const {
    return icon_set ? icon_set->icons() : nullptr;
}

void font_text_t::prepare(draw::context_t& context) {
    layout(context);
}

void font_text_t::effect_pass(float x, float y, std::uint32_t colour) {
    // The alpha byte of effect_colour acts as a switch only; the pass takes its alpha from the
    // text's colour. The caller has already checked font_, which is used here without a test.
    if (effect_kind == 0 || (effect_colour >> 24) == 0 || effect_kind > 3) return;
    const effect_offsets_t set =
        effect_offsets(effect_kind, std::abs(font_->shared->description.log_font.height));
    const std::uint32_t alpha = effect_pass_alpha(colour >> 24, set);
    if (alpha == 0 || set.offsets == nullptr) return;
    std::uint32_t carried = 0, current = 0;
    font_->Draw(x, y, set.offsets->data(), static_cast<std::uint32_t>(set.offsets->size() / 2),
                text_.data(), text_.data() + text_.size(), 1, 1, 0, (format_flags & ~7u) | 0x300u,
                (alpha << 24) | (effect_colour & 0xFFFFFFu), &carried, &current, icons());
}

void font_text_t::draw(draw::context_t& context) {
    layout(context);
    const std::uint32_t argb = modulate_colour(colour, alpha, context.alpha);
    if (!visible_colour(argb) || !font_) return;
    std::array<point_t, 1> anchor{point_t{x, y}};
    // The matrix moves the anchor alone; glyphs are not transformed, since their size already
    // comes from the scaled font. The offset is added afterwards in screen pixels and the sum
    // rounded to whole ones.
    if (context.transform && context.transform != graphic::identity_matrix())
        anchor[0] = transform_point(*context.transform, x, y);
    const float dx = round_half_even_float(anchor[0].x + offset_[0]);
    const float dy = round_half_even_float(anchor[0].y + offset_[1]);
    scoped_fvf_texture_t saved(0, nullptr);
    effect_pass(dx, dy, argb);
    std::uint32_t carried = 0, current = 0;
    font_->Draw(dx, dy, nullptr, 0, text_.data(), text_.data() + text_.size(), 1, 1, 0,
                format_flags & ~7u, argb, &carried, &current, icons());
}

}  // namespace vessik::widget
