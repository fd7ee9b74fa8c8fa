// Compiler of sprite animation command texts.
#include "graphics/sprites/sprite_command.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Truncates toward zero; values beyond what any field holds are clamped so
// that the conversion stays defined.
std::int64_t Truncate(double value) {
    // The bound lies below the 64-bit maximum of about 9.22e18, so the cast is defined even for a
    // digit run that grew to infinity, and FrameList can add 1 to a result without overflow.
    constexpr double kLimit = 4.0e18;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

enum class Scan { kOk, kInvalid, kOverflow };

// Single-pass compiler from text to 16-bit words. Run dispatches on a command letter, and each
// handler reads its own arguments from pos_ and appends through Put. For example, "s5p1-3" yields
// the duration word, 5, the list word, 1, 2, 3 and the list end, with a frame count of 3 and a
// total duration of 15. The text, the sound callback and the output are held by reference or view,
// so they must outlive the object.
class Compiler {
public:
    Compiler(std::string_view text, SpriteCoordinates kind, const SpriteSoundSlotFn& sound_slot,
             std::size_t word_limit, CompiledSpriteCommands& out)
        : text_(text), kind_(kind), sound_slot_(sound_slot), word_limit_(word_limit), out_(out) {}

    Scan Run() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and pass as blanks instead of being rejected as unknown commands.
            if (static_cast<unsigned char>(c) <= 0x20 || c == ',') {
                ++pos_;
                continue;
            }
            Scan result = Scan::kInvalid;
            switch (Lower(c)) {
                case 's':
                    ++pos_;
                    result = Duration();
                    break;
                case 'p':
                    ++pos_;
                    result = FrameList();
                    break;
                case 'm':
                    ++pos_;
                    result = Move();
                    break;
                default:
                    break;
            }
            if (result != Scan::kOk) return result;
        }
        return Scan::kOk;
    }

private:
    // A number at the read position: optional sign, digits, optional point
    // and fraction digits. No digits at all read as 0. A point without a
    // following digit is invalid.
    Scan Number(bool allow_sign, double& value) {
        bool negative = false;
        if (allow_sign && pos_ < text_.size() && text_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        double result = 0;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
            // Accumulating in a double means a long digit run loses precision instead of
            // overflowing an integer; callers clamp before narrowing.
            result = result * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (pos_ >= text_.size() || !IsDigit(text_[pos_])) return Scan::kInvalid;
            double scale = 0.1;
            while (pos_ < text_.size() && IsDigit(text_[pos_])) {
                result += (text_[pos_] - '0') * scale;
                scale /= 10;
                ++pos_;
            }
        }
        value = negative ? -result : result;
        return Scan::kOk;
    }

    // Nothing is rolled back when the limit is hit, so a command of several words can be left half
    // written; callers report kOverflow to stop the compile.
    bool Put(std::uint16_t word) {
        if (out_.words.size() >= word_limit_) return false;
        out_.words.push_back(word);
        return true;
    }

    bool PutFloat(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // Low half first: 1.0f is 0x3F800000 and is stored as 0x0000, then 0x3F80.
        return Put(static_cast<std::uint16_t>(bits & 0xFFFF)) &&
               Put(static_cast<std::uint16_t>(bits >> 16));
    }

    Scan Duration() {
        double value = 0;
        if (Number(/*allow_sign=*/true, value) != Scan::kOk) return Scan::kInvalid;
        // Only the low 16 bits are kept, so 70000 becomes 4464 and -1 becomes 65535. The narrowed
        // value is both emitted and used for the running total, which keeps the two in step.
        duration_ = static_cast<std::uint16_t>(Truncate(value));
        if (!Put(kSpriteWordDuration) || !Put(duration_)) return Scan::kOverflow;
        return Scan::kOk;
    }

    Scan Move() {
        // kSpa takes two values of one word each; other kinds take three floats of two words each.
        const int count = kind_ == SpriteCoordinates::kSpa ? 2 : 3;
        double values[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ',')) ++pos_;
            }
            // A missing value reads as 0 without consuming anything, so in "m5p1" the remaining
            // values are 0 and the 'p' is left for Run.
            if (Number(/*allow_sign=*/true, values[i]) != Scan::kOk) return Scan::kInvalid;
        }
        if (!Put(kSpriteWordMove)) return Scan::kOverflow;
        for (int i = 0; i < count; ++i) {
            const bool ok = kind_ == SpriteCoordinates::kSpa
                                ? Put(static_cast<std::uint16_t>(
                                      static_cast<std::int16_t>(Truncate(values[i]))))
                                : PutFloat(static_cast<float>(
                                      std::clamp(values[i], double{-FLT_MAX}, double{FLT_MAX})));
            if (!ok) return Scan::kOverflow;
        }
        return Scan::kOk;
    }

    // One frame number of a list; values from the first control word up are
    // invalid because they would read as control words.
    Scan Frame(std::int64_t number) {
        if (number < 0 || number >= kSpriteFirstControlWord) return Scan::kInvalid;
        if (!Put(static_cast<std::uint16_t>(number))) return Scan::kOverflow;
        // Each frame is charged the duration in force when it is listed, so a later 's' does not
        // alter frames already counted.
        out_.total_duration += duration_;
        ++out_.frame_count;
        return Scan::kOk;
    }

    Scan FrameList() {
        if (!Put(kSpriteWordList)) return Scan::kOverflow;
        // A range starts after the last number, so a list opening with "-3" gives 1, 2, 3 and
        // leaves out 0.
        std::int64_t last = 0;
        while (true) {
            while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ',')) ++pos_;
            if (pos_ >= text_.size()) break;
            const char c = text_[pos_];
            const char lower = Lower(c);
            Scan result = Scan::kOk;
            if (IsDigit(c)) {
                double value = 0;
                if (Number(/*allow_sign=*/false, value) != Scan::kOk) return Scan::kInvalid;
                last = Truncate(value);
                result = Frame(last);
            } else if (c == '-') {
                ++pos_;
                double value = 0;
                if (Number(/*allow_sign=*/true, value) != Scan::kOk) return Scan::kInvalid;
                const std::int64_t end = Truncate(value);
                // The start of the range was already emitted as a plain number: "3-6" adds 4, 5
                // and 6 here. An end at or below it adds nothing. A huge end is harmless to the
                // loop, since Frame fails at the first control word or the word limit.
                for (std::int64_t frame = last + 1; frame <= end && result == Scan::kOk; ++frame) {
                    result = Frame(frame);
                }
                // Ranges chain from this end even if no frame was added: "5-3-5" gives 5, 4, 5.
                last = end;
            } else if (lower >= 'a' && lower <= 'z' && lower != 's' && lower != 'p' &&
                       lower != 'm' && lower != 'n') {
                ++pos_;
                if (!Put(kSpriteWordEvent) || !Put(static_cast<std::uint16_t>(lower - 'a'))) {
                    return Scan::kOverflow;
                }
            } else if (c == '(') {
                const std::size_t close = text_.find(')', pos_ + 1);
                if (close == std::string_view::npos) return Scan::kInvalid;
                const std::string_view name = text_.substr(pos_ + 1, close - pos_ - 1);
                pos_ = close + 1;
                // A negative slot, or no callback, drops the sound silently and the list goes on.
                const int slot = sound_slot_ ? sound_slot_(name) : -1;
                if (slot >= 0 &&
                    (!Put(kSpriteWordSound) || !Put(static_cast<std::uint16_t>(slot)))) {
                    return Scan::kOverflow;
                }
            } else {
                // Tabs and line breaks end up here too, because only spaces and commas separate
                // items. Run skips them, but a digit that follows is then invalid.
                break;
            }
            if (result != Scan::kOk) return result;
        }
        return Put(kSpriteWordListEnd) ? Scan::kOk : Scan::kOverflow;
    }

    std::string_view text_;
    SpriteCoordinates kind_;
    const SpriteSoundSlotFn& sound_slot_;
    std::size_t word_limit_;
    CompiledSpriteCommands& out_;
    std::size_t pos_ = 0;
    // Persists across lists until the next 's'; before the first one, frames count with the
    // default although no duration word is written.
    std::uint16_t duration_ = kSpriteDefaultDuration;
};

}  // namespace

bool CompileSpriteCommands(std::string_view text, SpriteCoordinates kind,
                           const SpriteSoundSlotFn& sound_slot, std::size_t word_limit,
                           CompiledSpriteCommands& out) {
    out = {};
    const Scan result = Compiler(text, kind, sound_slot, word_limit, out).Run();
    // False is returned only for the word limit, and the words written so far stay in the output.
    // Invalid text still returns true, so callers must look at the discarded flag to tell it from
    // success.
    if (result == Scan::kOverflow) return false;
    if (result == Scan::kInvalid) {
        // The words so far are dropped; the counts keep what was counted.
        out.words.clear();
        out.discarded = true;
    }
    return true;
}
