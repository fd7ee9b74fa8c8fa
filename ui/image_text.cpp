/*
 * Turns a number into a row of glyph pictures. The setters store the number, prefix and suffix and
 * raise content_serial when a value changes; the next prepare rebuilds the glyph list, places the
 * row and prepares the picture boxes, and draw then uses what prepare left. Glyph measurements and
 * pair kerning come from a shared cache per font id, filled from the charcode table on first use.
 * Because layout waits for prepare, glyphs() and total_advance() still describe the old content
 * right after a setter.
 */
#include "ui/image_text.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <string>

#include "core/rounding.h"
#include "graphics/device/device_state_records.h"

namespace vessik::widget {
namespace {

// Slots are found by glyph index, so an index the font skips holds a default slot with present
// false. Kerning pairs are ordered: {1, 7} and {7, 1} are separate entries.
struct font_cache_t {
    std::vector<glyph_slot_t> glyphs;
    std::map<std::pair<std::int32_t, std::int32_t>, float> kerning;
};

std::map<std::int32_t, font_cache_t>& FontCaches() {
    static std::map<std::int32_t, font_cache_t> caches;
    return caches;
}

// Null means the table has no records for the font; that result is not stored, so the next call
// asks the table again. The pointer stays valid while other fonts are added, because std::map does
// not move its elements, but not past reset_image_text_caches_for_testing.
const font_cache_t* FontCache(std::int32_t font_id) {
    std::map<std::int32_t, font_cache_t>& caches = FontCaches();
    if (auto found = caches.find(font_id); found != caches.end()) return &found->second;
    const auto records = info::charcode_table().equal_range(font_id);
    if (records.empty()) return nullptr;
    font_cache_t cache;
    for (const info::charcodeinf_t record : records) {
        for (std::uint32_t slot = 0; slot < info::charcodeinf_t::kSlots; ++slot) {
            const std::int32_t index = record.index(slot);
            // Index -1 marks a kerning slot: first and second name the pair and offset holds its
            // adjustment. The pair {0, 0} counts as an empty slot, and a pair listed twice keeps
            // the later value.
            if (index == -1) {
                const std::int32_t first = record.first(slot), second = record.second(slot);
                if (first != 0 || second != 0) cache.kerning[{first, second}] = record.offset(slot);
                continue;
            }
            // The upper bound keeps a stray index from growing the vector past 65536 slots.
            if (index < 0 || index > 0xFFFF) continue;
            // An all-zero slot is an unused one, not a second glyph 0.
            if (index == 0 && record.image(slot) == 0 && record.advance(slot) == 0 &&
                record.offset(slot) == 0 && record.extent(slot) == 0)
                continue;
            if (static_cast<std::size_t>(index) >= cache.glyphs.size())
                cache.glyphs.resize(static_cast<std::size_t>(index) + 1);
            cache.glyphs[static_cast<std::size_t>(index)] = {
                true, record.image(slot), record.offset(slot), record.advance(slot),
                record.extent(slot)};
        }
    }
    return &caches.emplace(font_id, std::move(cache)).first->second;
}

}  // namespace

const std::vector<glyph_slot_t>& font_glyphs(std::int32_t font_id) {
    // Static, so that the reference returned for an unknown font outlives the call.
    static const std::vector<glyph_slot_t> none;
    const font_cache_t* cache = FontCache(font_id);
    return cache != nullptr ? cache->glyphs : none;
}

float font_kerning(std::int32_t font_id, std::int32_t first, std::int32_t second) {
    const font_cache_t* cache = FontCache(font_id);
    if (cache == nullptr) return 0;
    const auto found = cache->kerning.find({first, second});
    return found != cache->kerning.end() ? found->second : 0.0f;
}

void reset_image_text_caches_for_testing() {
    FontCaches().clear();
}

image_text_t::image_text_t(std::int32_t font_id, float x, float y, double alpha, float scale)
    : font_id_(font_id) {
    set_position(x, y);
    set_scale(scale);
    set_alpha(alpha);
    // One less than the current serials, so the first prepare finds a difference and does the full
    // layout.
    laid_geometry_ = geometry_serial - 1;
    laid_content_ = content_serial - 1;
    laid_colour_ = colour_serial - 1;
}

image_text_t::number_t& image_text_t::number_record() {
    if (!number_) number_ = std::make_unique<number_t>();
    return *number_;
}

// The record holds 64 bits, so 4294967295 stays distinct from the -1 that means no number. Setting
// 0 on a new record is therefore a change, and it shows the digit 0.
image_text_t& image_text_t::set_number(std::uint32_t number) {
    number_t& record = number_record();
    if (record.number != number) {
        record.number = number;
        ++content_serial;
    }
    return *this;
}

image_text_t& image_text_t::set_sign_prefix() {
    number_t& record = number_record();
    if (record.prefix != kSignGlyph) {
        record.prefix = kSignGlyph;
        ++content_serial;
    }
    return *this;
}

// A suffix of -1 takes the glyph away again, since rebuild leaves it out.
image_text_t& image_text_t::set_suffix(std::int32_t glyph) {
    number_t& record = number_record();
    if (record.suffix != glyph) {
        record.suffix = glyph;
        ++content_serial;
    }
    return *this;
}

void image_text_t::rebuild() {
    glyphs_.clear();
    std::vector<std::int32_t> indices;
    if (number_) {
        if (number_->prefix != -1) indices.push_back(number_->prefix);
        if (number_->number >= 0)
            for (char digit : std::to_string(number_->number)) indices.push_back(digit - '0');
        if (number_->suffix != -1) indices.push_back(number_->suffix);
    }
    const std::vector<glyph_slot_t>& font = font_glyphs(font_id_);
    float pen = 0;
    smallest_top_ = FLT_MAX;
    largest_bottom_ = -FLT_MAX;
    std::int32_t previous = -1;
    for (std::int32_t index : indices) {
        // An index outside the font is dropped without a gap, and previous is kept, so the glyphs
        // on either side are kerned as a pair.
        if (index < 0 || static_cast<std::size_t>(index) >= font.size()) continue;
        glyph_t glyph;
        glyph.index = index;
        glyph.slot = font[static_cast<std::size_t>(index)];
        if (const info::imageinf_t record = info::imageinf_t::find(glyph.slot.image)) {
            const float height = record.bottom() - record.top();
            // A NaN origin centres the picture on the row: height 16 gives a top of -8 and a
            // bottom of 8.
            const float origin = std::isnan(record.origin_y()) ? -height / 2 : record.origin_y();
            smallest_top_ = std::min(smallest_top_, origin);
            largest_bottom_ = std::max(largest_bottom_, origin + height);
            glyph.box = std::make_unique<image_box_t>(record, 0.0f, 0.0f, 1.0, 1.0f);
            glyph.box->set_round(round);
        }
        glyph.adjustment = previous == -1 ? 0.0f : font_kerning(font_id_, previous, index);
        // A glyph without a picture still moves the pen, so its room in the row is kept.
        pen += glyph.adjustment + glyph.slot.advance;
        previous = index;
        glyphs_.push_back(std::move(glyph));
    }
    // The last glyph counts up to its right edge, not its pen step. Two glyphs of advance 10 and
    // extent 9, kerned by -1, leave the pen at 19 and total_ at 19 + (9 - 10) = 18.
    total_ = glyphs_.empty() ? 0 : pen + (glyphs_.back().slot.extent - glyphs_.back().slot.advance);
}

void image_text_t::place() {
    if (glyphs_.empty()) return;
    const float rounded = round_half_even_float(x);
    // The result lies 0.15 from the rounded position, on the side x came from: 10.6 gives 11 -
    // 0.15 = 10.85 and 10.4 gives 10.15. A whole 10 also gives 10.15.
    const float c = rounded > x ? rounded - 0.15f : rounded + 0.15f;
    const float first = glyphs_.front().slot.offset, last = glyphs_.back().slot.offset;
    // With total_ 18, both offsets 1 and s 2, the pen starts at c + 2 for -1, c - 16 for 0 and c -
    // 34 otherwise.
    float pen = horizontal == -1  ? c + s * first
                : horizontal == 0 ? c - s * (total_ / 2 - (first + last) / 2)
                                  : c - s * (total_ - last);
    // With y 100, s 1 and pictures reaching from -12 to 4, the row is 112 for -1, 104 for 0, 100
    // for 1 and 96 otherwise.
    const float row = round_half_even_float(
        vertical == -1  ? y - s * smallest_top_
        : vertical == 0 ? y - s * (smallest_top_ + (largest_bottom_ - smallest_top_) / 2)
        : vertical == 1 ? y
                        : y - s * largest_bottom_);
    for (glyph_t& glyph : glyphs_) {
        const float at = pen + s * glyph.adjustment;
        if (glyph.box) glyph.box->set_position(at, row).set_scale(s, s);
        pen = at + s * glyph.slot.advance;
    }
}

void image_text_t::prepare(draw::context_t& context) {
    // New content forces the other two steps as well, because rebuild makes fresh boxes that have
    // neither the row's position and scale nor its colour. The flags must be read before the
    // serials are stored below.
    const bool content = laid_content_ != content_serial;
    const bool geometry = content || laid_geometry_ != geometry_serial;
    const bool colours = content || laid_colour_ != colour_serial;
    laid_content_ = content_serial;
    laid_geometry_ = geometry_serial;
    laid_colour_ = colour_serial;
    if (content) rebuild();
    if (geometry) place();
    for (glyph_t& glyph : glyphs_) {
        if (!glyph.box) continue;
        if (colours) glyph.box->set_color(colour).set_alpha(alpha);
        glyph.box->prepare(context);
    }
}

void image_text_t::draw(draw::context_t& context) {
    graphic::state_stack_t states;
    // A box asks for linear filtering only when it is scaled, so an unscaled row at fractional
    // positions needs it set here.
    if (!round) {
        states.sampler(0, gpu::kSampMinFilter, gpu::kTexFLinear);
        states.sampler(0, gpu::kSampMagFilter, gpu::kTexFLinear);
    }
    for (glyph_t& glyph : glyphs_)
        if (glyph.box) glyph.box->draw(context);
}

}  // namespace vessik::widget
