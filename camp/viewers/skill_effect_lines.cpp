// A skill's effect lines in the balloon.
#include "camp/viewers/skill_effect_lines.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>

#include "battle/ai/ai_evaluation.h"
#include "camp/viewers/viewer_texts.h"
#include "data/records/master_tables.h"
#include "platform/win/byte_order.h"

namespace vessik::camp {
namespace {

constexpr double kRightEdge = 89;
constexpr std::int32_t kLineRows = 4;
// Effect kinds: an effect of the first kind, one of the second kind and
// two that borrow another skill's line.
constexpr std::int32_t kFirstKind = 2;
constexpr std::int32_t kSecondKind = 3;
constexpr std::int32_t kBorrowA = 84;
constexpr std::int32_t kBorrowB = 86;
constexpr std::int32_t kPrefixText = 283;
// btSkill byte 82 bit 7: the skill's lines count double.
constexpr std::size_t kWeightByte = 82;

struct look_t {
    std::int32_t label = 0;  // 0: no line
    std::uint32_t colour = 0;
    std::int32_t mode = 0;
};

constexpr std::uint32_t kGreen = 0xFF3F7F3Fu;
constexpr std::uint32_t kRed = 0xFFFF4020u;
constexpr std::uint32_t kBlue = 0xFF4020FFu;

look_t look_of(const std::uint8_t* effect) {
    const auto kind = static_cast<std::int32_t>(win::ReadLeI32(effect + 28));
    const std::uint8_t first = effect[32], second = effect[33];
    if (kind == kFirstKind) {
        // The order of the tests is the priority: the excluding bits come first, then bit 0x10 of
        // the second byte, then the bits of the first. With first = 0x06 and second = 0 the label
        // is 284, not 288.
        if ((second & 0x08) || (first & 0x30)) return {};
        if (second & 0x10) return {280, kGreen, 0};
        if (first & 0x04) return {284, kGreen, 0};
        if (first & 0x08) return {285, kGreen, 0};
        if (first & 0x02) return {288, kBlue, 1};
        return {286, kRed, 0};
    }
    if (kind == kSecondKind) {
        switch (win::ReadLeI32(effect + 40)) {
            case 1:
                return {285, kGreen, 0};
            case 2:
                return {286, kRed, 0};
            case 3:
                return {287, kGreen, 0};
            case 4:
                return {288, kBlue, 1};
            default:
                return {};
        }
    }
    return {};
}

std::int32_t round_away(double value) {
    return static_cast<std::int32_t>(std::round(value));
}

// A multiplier in percent ("150%") or, in ratio notation, as a ratio.
void write_multiplier(std::ostringstream& out, double factor, bool ratio) {
    // Rounding to whole hundredths serves both notations: a factor of 1.333 becomes 133 and prints
    // as "133%" or "1.33".
    const std::int32_t v = round_away(factor * 100.0);
    if (ratio)
        out << v / 100.0;
    else
        out << v << '%';
}

// The line waiting to be written and how often it came.
struct pending_t {
    balloon_viewer_t& viewer;
    const balloon_viewer_t::handle_t& content;
    std::string text;
    std::int32_t count = 0;
    std::int32_t row = 1;

    void flush() {
        if (text.empty() || count == 0) return;
        if (count != 1) text = "(" + text + ")x" + std::to_string(count);
        viewer.add_text_right(content, row,
                              basic_string_t<char>(text.data(), std::int32_t(text.size())), false,
                              kRightEdge);
        row += kLineRows;
        text.clear();
        count = 0;
    }
    bool same(const std::string& line) const { return count > 0 && line == text; }
    void start(std::string line, std::int32_t weight) {
        // The old line goes out before it is overwritten; on the first call nothing is pending and
        // flush() returns at once.
        flush();
        text = std::move(line);
        count = weight;
    }
};

}  // namespace

std::string effect_line_text(const info::skillinf_t& effect, bool hide_numbers) {
    const std::uint8_t* bytes = effect.bytes();
    const look_t look = look_of(bytes);
    if (look.label == 0) return {};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double a = hide_numbers ? 0.0 : effect.weight(1);
    // NaN marks a value that is not to be shown. With hidden numbers the added amount and the
    // outer factor vanish and the multiplier falls back to 1, so the label is followed by x100%,
    // or x1 in ratio notation.
    const double b = hide_numbers ? nan : effect.weight(0);
    const double c = hide_numbers ? nan : effect.weight(2);
    const std::uint8_t third = bytes[34];
    const bool ratio = (third & 0x80) != 0;

    std::ostringstream out;
    // Keeps the point as decimal sign and the digits ungrouped, whatever the global locale is.
    out.imbue(std::locale::classic());
    // The outer factor needs brackets around all that precedes it: b = 1.5, a = 20 and c = 2 give
    // "(labelx150%+20)x200%", colour tags left out.
    const bool parenthesised = !std::isnan(c) && c != 1.0;
    if (parenthesised) out << '(';
    if (third & 0x04) out << colour_tag(0x03, 0x72, 0x51) << camp_text(kPrefixText) << "[]x";
    // A multiplier of 0 drops the label and leaves the added amount. If that is 0 too, with no
    // prefix and no outer factor, the text is empty and skill_effect_lines() passes over it.
    if (std::isnan(b) || b != 0) {
        out << colour_tag(look.colour >> 16, look.colour >> 8, look.colour) << camp_text(look.label)
            << "[]";
        // A multiplier of exactly 1 is left out when an amount follows: a = 20 gives "label+20",
        // not "labelx100%+20". Mode 1 keeps the multiplier even then.
        const bool flat_only = look.mode == 0 && b == 1.0 && !std::isnan(a) && a != 0;
        if (!flat_only) {
            out << 'x';
            write_multiplier(out, std::isnan(b) ? 1.0 : b, ratio);
        }
    }
    if (!std::isnan(a) && a != 0) {
        if (a > 0)
            out << '+' << a;
        else
            out << '-' << -a;
    }
    if (parenthesised) {
        out << ")x";
        write_multiplier(out, c, ratio);
    }
    return out.str();
}

void skill_effect_lines(balloon_viewer_t& viewer, const balloon_viewer_t::handle_t& content,
                        const info::skillinf_t& skill, bool hide_numbers) {
    if (!skill) return;
    const std::int32_t weight = (skill.bytes()[kWeightByte] & 0x80) ? 2 : 1;
    pending_t pending{viewer, content, {}, 0, 1};
    for (const info::skillinf_t& effect : battle::logic::effect_rows(skill)) {
        const std::int32_t kind = effect.effect_kind();
        if (kind == kBorrowA || kind == kBorrowB) {
            const info::skillinf_t borrowed = info::skillinf_by_id(effect.param(0));
            if (!borrowed) continue;
            // A borrowed skill starts at most one new line: rows equal to the pending line raise
            // its count by 1, without the weight, and the first different row replaces it and ends
            // this inner walk.
            for (const info::skillinf_t& row : battle::logic::effect_rows(borrowed)) {
                std::string line = effect_line_text(row, hide_numbers);
                if (line.empty()) continue;
                if (pending.same(line)) {
                    ++pending.count;
                    continue;
                }
                pending.start(std::move(line), 1);
                break;
            }
            continue;
        }
        std::string line = effect_line_text(effect, hide_numbers);
        if (line.empty()) continue;
        if (pending.same(line)) {
            // The pending line here came from a borrowed skill: one borrowed L followed by an own
            // L of weight 2 makes 1 + 2, written as "(L)x3".
            pending.count += weight;
            continue;
        }
        pending.start(std::move(line), weight);
        break;
    }
    // The last line is still pending here and would be lost without this call.
    pending.flush();
}

}  // namespace vessik::camp
