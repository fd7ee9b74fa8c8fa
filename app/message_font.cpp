// The message-font loader.
#include "app/message_font.h"

#include <cstring>
#include <string_view>

#include "app/game_services.h"
#include "core/font_offsets.h"
#include "core/registry_values.h"
#include "platform/win/byte_order.h"

namespace {

// Japanese faces whose vertical placement is known to match the default
// face's (code page 932).
constexpr const char* kKnownFaces[] = {
    "BIZ UDゴシック",
    "BIZ UD明朝",
    "ＭＳ ゴシック",
    "ＭＳ 明朝",
    "UD デジタル 教科書体 N-R",
    "UD デジタル 教科書体 N-B",
    "HGｺﾞｼｯｸM",
    "HGｺﾞｼｯｸE",
    "HG明朝B",
    "HG明朝E",
    "HG教科書体",
    "HG行書体",
    "HG創英角ｺﾞｼｯｸUB",
    "HG創英ﾌﾟﾚｾﾞﾝｽEB",
    "HG創英角ﾎﾟｯﾌﾟ体",
};

// Built on first use, so it can be called at any time, even before start-up sets a record. Its
// weight of 400 lets FaceClass compare normal-weight fonts sensibly until then.
message_font_t& default_record() {
    static message_font_t record = [] {
        message_font_t font;
        font.log_font.weight = 400;
        return font;
    }();
    return record;
}

// The comparison is byte for byte: a name that differs in case, spacing or encoding counts as
// unknown.
bool KnownFace(const char* face) {
    for (const char* known : kKnownFaces)
        if (std::strcmp(known, face) == 0) return true;
    return false;
}

std::uint32_t FaceClass(const text::LogFontA& font, const message_font_t& default_record) {
    // The weight is tested first, so a known face at 700 against a default of 400 gives class 3,
    // not 0.
    if (font.weight != default_record.log_font.weight) return kFaceClassOtherWeight;
    if (KnownFace(font.face_name)) return kFaceClassKnown;
    // An unknown face takes over class 3 if the default record has it. The mask 0x3 lets the
    // classes 0 and 4 through as zero, and with those the result is 4.
    return (default_record.face_class & 0x3) != 0 ? kFaceClassOtherWeight : kFaceClassUnknown;
}

}  // namespace

std::optional<text::LogFontA> ParseLogFontA(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kLogFontBytes) return std::nullopt;
    const std::uint8_t* b = bytes.data();
    text::LogFontA font;
    font.height = win::ReadLeI32(b);
    font.width = win::ReadLeI32(b + 4);
    font.escapement = win::ReadLeI32(b + 8);
    font.orientation = win::ReadLeI32(b + 12);
    font.weight = win::ReadLeI32(b + 16);
    font.italic = b[20];
    font.underline = b[21];
    font.strike_out = b[22];
    font.char_set = b[23];
    font.out_precision = b[24];
    font.clip_precision = b[25];
    font.quality = b[26];
    font.pitch_and_family = b[27];
    // The 28 bytes read so far and the 32 of the name make up the 60 of the record. The last byte
    // is then forced to zero, because stored data need not end the name, and the C-string
    // comparison in KnownFace relies on it.
    std::memcpy(font.face_name, b + 28, sizeof font.face_name);
    font.face_name[sizeof font.face_name - 1] = '\0';
    return font;
}

// Uses the same offsets as ParseLogFontA, so a field moved in one must move in the other. Signed
// fields keep their bits: a height of -12 is stored as F4 FF FF FF.
std::array<std::uint8_t, kLogFontBytes> SerializeLogFontA(const text::LogFontA& font) {
    std::array<std::uint8_t, kLogFontBytes> bytes{};
    std::uint8_t* b = bytes.data();
    win::WriteLe32(b, static_cast<std::uint32_t>(font.height));
    win::WriteLe32(b + 4, static_cast<std::uint32_t>(font.width));
    win::WriteLe32(b + 8, static_cast<std::uint32_t>(font.escapement));
    win::WriteLe32(b + 12, static_cast<std::uint32_t>(font.orientation));
    win::WriteLe32(b + 16, static_cast<std::uint32_t>(font.weight));
    b[20] = font.italic;
    b[21] = font.underline;
    b[22] = font.strike_out;
    b[23] = font.char_set;
    b[24] = font.out_precision;
    b[25] = font.clip_precision;
    b[26] = font.quality;
    b[27] = font.pitch_and_family;
    std::memcpy(b + 28, font.face_name, sizeof font.face_name);
    b[kLogFontBytes - 1] = 0;
    return bytes;
}

message_font_t MakeMessageFont(std::span<const std::uint8_t> stored,
                               const message_font_t& default_record,
                               const std::function<float(const char* face)>& offset_of) {
    const std::optional<text::LogFontA> font = ParseLogFontA(stored);
    if (!font) {
        // The default face takes its offset as any other face does, so that
        // an offset set for it in the vertical-position dialog takes effect.
        message_font_t result = default_record;
        if (offset_of) result.offset_factor = offset_of(result.log_font.face_name);
        return result;
    }
    // A stored font is classed anew, even if it names the default face, whereas the fallback above
    // keeps the default record's class.
    message_font_t result;
    result.log_font = *font;
    result.log_font.height = 0;
    result.log_font.width = 0;
    result.offset_factor = offset_of ? offset_of(result.log_font.face_name) : 0.0f;
    result.face_class = FaceClass(result.log_font, default_record);
    return result;
}

message_font_t load_message_font(const message_font_t& default_record) {
    std::uint8_t bytes[kLogFontBytes];
    win::Dword size = 0;
    if (!read_registry_value(L"main", win::kHkeyCurrentUser, "MessageFont", bytes, sizeof bytes,
                             &size)) {
        // A failed read may leave a size that does not match the buffer's contents. Zero makes the
        // span empty, so none of the unset bytes are read and MakeMessageFont falls back to the
        // default record.
        size = 0;
    }
    const message_font_t font =
        MakeMessageFont(std::span<const std::uint8_t>(bytes, size), default_record,
                        [](const char* face) { return font_baseline_adjust(face, true); });
    app::scenario().set_message_font(font);
    return font;
}

// Replaces the record only. A message font already made from the old one stays in use until
// load_message_font runs again.
void set_default_message_font(const message_font_t& record) {
    default_record() = record;
}

// The reference is to the one shared record, so a later set_default_message_font shows through it.
const message_font_t& default_message_font() {
    return default_record();
}

message_font_t load_message_font() {
    return load_message_font(default_record());
}
