// The model extension file reader.
#include "graphics/device/x_file_extend.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/d3d_texture.h"
#include "platform/win/code_page.h"
#include "vlib/pack.h"

namespace {

// The words of the files, looked up without regard to case; a word's row
// decides what it means.
constexpr const char* kKeywords[] = {
    "@texture", "@material", "@blend",
    // Blend modes.
    "none", "copy", "alpha", "add", "sub", "anti", "alpha2", "alpha3", "mask", "copym", "copya",
    "multi", "step", "alpha0", "add0", "@layer", "@zenable", "true", "false", "usew", "@zwrite",
    "only", "@cull", "cw", "ccw", "cw_ccw", "ccw_cw", "@poket", "@clip", "@trans", "@water",
    "@reflect", "@reflect_caster", "@bump", "@bumpmap", "@cubemap", "@normalmap", "@multi",
    "@scroll", "@anime", "@caster", "@receiver", "@zbias", "@trace", "@effect_only",
    "@normal_light", "@fog_disable", "@light_disable"};

// Each value is the index of its word in kKeywords, so a word added to one list must go into the
// other at the same place. "none" is row 3 and serves both @blend and @cull; kMulti is the
// directive "@multi", while kMultiBlend is the blend word "multi".
enum Row : int {
    kTexture = 0,
    kMaterial,
    kBlend,
    kNone,
    kCopy,
    kAlpha,
    kAdd,
    kSub,
    kAnti,
    kAlpha2,
    kAlpha3,
    kMask,
    kCopyM,
    kCopyA,
    kMultiBlend,
    kStep,
    kAlpha0,
    kAdd0,
    kLayer,
    kZEnable,
    kTrue,
    kFalse,
    kUseW,
    kZWrite,
    kOnly,
    kCull,
    kCw,
    kCcw,
    kCwCcw,
    kCcwCw,
    kPoket,
    kClip,
    kTrans,
    kWater,
    kReflect,
    kReflectCaster,
    kBump,
    kBumpMap,
    kCubeMap,
    kNormalMap,
    kMulti,
    kScroll,
    kAnime,
    kCaster,
    kReceiver,
    kZBias,
    kTrace,
    kEffectOnly,
    kNormalLight,
    kFogDisable,
    kLightDisable,
};

// An unknown word gives -1, which equals no Row value, so it fails each word list and falls to the
// default branch of a switch.
int Keyword(const char* token) {
    return FindKeyword(kKeywords, token);
}

// The blend mode number of each blend word.
int BlendNumber(int row) {
    // The numbers follow neither the table nor the enum: "alpha" is row 5 but mode 9. Reordering
    // the keywords therefore leaves the mode numbers alone.
    switch (row) {
        case kNone:
            return 0;
        case kCopy:
            return 1;
        case kCopyA:
            return 2;
        case kCopyM:
            return 3;
        case kMask:
            return 4;
        case kStep:
            return 5;
        case kMultiBlend:
            return 6;
        case kAnti:
            return 7;
        case kAlpha0:
            return 8;
        case kAlpha:
            return 9;
        case kAlpha2:
            return 10;
        case kAlpha3:
            return 11;
        case kAdd0:
            return 12;
        case kAdd:
            return 13;
        case kSub:
            return 14;
        default:
            return -1;
    }
}

// These are printf formats whose %s receives the offending token. kNoName has none, because it is
// reported when the text ended before a name.
constexpr const char* kWrongEntry = "拡張データの記述が間違ってます。%s";
constexpr const char* kNoName = "名前の指定がありません。";
constexpr const char* kBlendMessage = "ブレンドの指定が間違ってます。%s";
constexpr const char* kLayerMessage = "レイヤーの指定が間違ってます。%s";
constexpr const char* kZEnableMessage = "Ｚバッファチェックの指定が間違ってます。%s";
constexpr const char* kZWriteMessage = "Ｚバッファ書き込みの指定が間違ってます。%s";
constexpr const char* kCullMessage = "カリングの指定が間違ってます。%s";
constexpr const char* kTransMessage = "トランスの指定が間違ってます。%s";
constexpr const char* kWaterMessage = "水面の指定が間違ってます。%s";
constexpr const char* kReflectCasterMessage = "特殊な映り込み対象物の指定が間違ってます。%s";
constexpr const char* kBumpMessage = "バンプの指定が間違ってます。%s";
constexpr const char* kCubeMapMessage = "キューブマップの指定が間違ってます。%s";
constexpr const char* kNormalMapMessage = "法線マップの指定が間違ってます。%s";
constexpr const char* kMultiMessage = "マルチレイヤ－の指定が間違ってます。%s";
constexpr const char* kScrollMessage = "スクロールの指定が間違ってます。%s";
constexpr const char* kAnimeMessage = "アニメーションの指定が間違ってます。%s";
constexpr const char* kCasterMessage = "キャスターの指定が間違ってます。%s";
constexpr const char* kReceiverMessage = "レシーバーの指定が間違ってます。%s";
constexpr const char* kZBiasMessage = "Ｚバイアスの指定が間違ってます。%s";
constexpr const char* kTraceMessage = "トレースの指定が間違ってます。%s";

// The most frames a texture animation may have.
constexpr std::int32_t kMaxAnimeFrames = 4096;

// What an optional argument found.
enum class Optional { kTaken, kAbsent, kError };

}  // namespace

// ---- the parameter block's texture references

SCommonMaterialExtend::SCommonMaterialExtend(const SCommonMaterialExtend& other) {
    *this = other;
}

// The animation frames and the cube map texture are counted references held through raw pointers;
// all else is copied as plain values. The copy constructor also runs through here, so a field
// added to the block must be added below or copies will lack it.
SCommonMaterialExtend& SCommonMaterialExtend::operator=(const SCommonMaterialExtend& other) {
    if (this == &other) return *this;
    // The new references are taken before the old ones are released. If both blocks hold the same
    // texture and releasing first dropped its last reference, the pointer copied below would be
    // dead.
    for (D3DTexture* t : other.animation_frames)
        if (t) t->AddRef();
    if (other.cube_map_texture) other.cube_map_texture->AddRef();
    for (D3DTexture* t : animation_frames)
        if (t) t->Release();
    if (cube_map_texture) cube_map_texture->Release();
    depth_test = other.depth_test;
    depth_write = other.depth_write;
    cull_mode = other.cull_mode;
    depth_bias = other.depth_bias;
    bump_map = other.bump_map;
    bump_value = other.bump_value;
    normal_map = other.normal_map;
    normal_map_value = other.normal_map_value;
    second_texture = other.second_texture;
    second_u_scale = other.second_u_scale;
    second_v_scale = other.second_v_scale;
    scroll_mode = other.scroll_mode;
    std::copy(std::begin(other.scroll), std::end(other.scroll), scroll);
    trans_value3 = other.trans_value3;
    std::copy(std::begin(other.runtime), std::end(other.runtime), runtime);
    trans_value1 = other.trans_value1;
    reserved1 = other.reserved1;
    trans_value2 = other.trans_value2;
    reserved2 = other.reserved2;
    // Copies bare pointers; the references they stand for were taken at the top, one for each
    // non-null frame.
    animation_frames = other.animation_frames;
    animation_value = other.animation_value;
    water_value1 = other.water_value1;
    water_value2 = other.water_value2;
    cube_map = other.cube_map;
    cube_map_texture = other.cube_map_texture;
    return *this;
}

// Gives back one reference for each texture held. Frame slots may be null, since the reader sizes
// the list with nulls.
SCommonMaterialExtend::~SCommonMaterialExtend() {
    for (D3DTexture* t : animation_frames)
        if (t) t->Release();
    if (cube_map_texture) cube_map_texture->Release();
}

// ---- the reader

bool CXFileExtend::Parse(const char* first) {
    // ReadEntry stops at the next @texture or @material and pushes it back, so the NextToken call
    // here returns that same token and opens the next entry. A text without tokens skips the loop
    // and is accepted.
    for (const char* token = first; token; token = NextToken()) {
        const int row = Keyword(token);
        if (row != kTexture && row != kMaterial) {
            PrintError(kWrongEntry, token);
            return false;
        }
        // The entry joins the list before its name and directives are read, so after a failed
        // parse the last entry may be incomplete while those before it are whole.
        entries.emplace_back();
        // The kind is 1 for @texture and 2 for @material; FindEntry matches on these numbers, so a
        // texture and a material may share a name.
        entries.back().kind = row == kTexture ? 1 : 2;
        // Whatever comes next is the name, a keyword included.
        const char* name = NextToken();
        if (!name) {
            PrintError(kNoName);
            return false;
        }
        entries.back().name = name;
        if (!ReadEntry(entries.back())) return false;
    }
    return true;
}

// Reads directives into the entry until the next entry's keyword or the end of the text. The
// helpers below report their own errors, so a caller only has to return false. Directives are
// applied as they are read, in file order, and a repeated one works on what the earlier one left.
bool CXFileExtend::ReadEntry(SMaterialExtendEntry& e) {
    const auto fail = [&](const char* message, const char* token) {
        // A null token means the text ended where an argument was due; the word "null" stands in
        // because %s needs a string.
        PrintError(message, token ? token : "null");
        return false;
    };
    // Required arguments.
    const auto integer = [&](const char* message, std::int32_t* out) {
        // The target is written only after the test passes, so a refused token leaves the earlier
        // value.
        const char* t = NextToken();
        if (!t || !IsInteger(t)) return fail(message, t);
        *out = ToInteger(t);
        return true;
    };
    const auto real = [&](const char* message, float* out) {
        // IsNumber takes whole numbers as well, so "2", "-2" and ".5" are all accepted here.
        const char* t = NextToken();
        if (!t || !IsNumber(t)) return fail(message, t);
        *out = ToReal(t);
        return true;
    };
    // Unlike the entry's own name in Parse, a directive is refused here, so a forgotten file name
    // is reported and does not swallow the next directive. The text is copied because tokens die
    // with ParseBuffer's buffer.
    const auto name = [&](const char* message, std::string* out) {
        const char* t = NextToken();
        if (!t || IsDirective(t)) return fail(message, t);
        *out = t;
        return true;
    };
    // Accepts only the rows listed by the caller. The same word can thus be valid after one
    // directive and an error after another: "usew" passes for @zenable but not for @zwrite.
    const auto word = [&](const char* message, std::initializer_list<int> allowed, int* out) {
        const char* t = NextToken();
        const int row = t ? Keyword(t) : -1;
        if (!t || std::find(allowed.begin(), allowed.end(), row) == allowed.end())
            return fail(message, t);
        *out = row;
        return true;
    };
    // Optional arguments: none or a directive ends the directive. The token
    // of a value of the kind asked for goes to `*taken`.
    const auto optional = [&](const char* message, bool integer_kind, const char** taken) {
        const char* t = NextToken();
        if (!t) return Optional::kAbsent;
        // The directive is handed back so that the main loop reads it next. In "@bump a.bmp @cull
        // cw" the optional number is absent, bump_value stays as it was, and @cull is still
        // processed.
        if (IsDirective(t)) {
            pushed_back_ = true;
            return Optional::kAbsent;
        }
        if (!(integer_kind ? IsInteger(t) : IsNumber(t))) {
            fail(message, t);
            return Optional::kError;
        }
        *taken = t;
        return Optional::kTaken;
    };
    // When the argument is absent the target keeps its value, so a default set beforehand
    // survives.
    const auto optional_real = [&](const char* message, float* out) {
        const char* t = nullptr;
        const Optional got = optional(message, false, &t);
        if (got == Optional::kTaken) *out = ToReal(t);
        return got;
    };
    const auto optional_integer = [&](const char* message, std::int32_t* out) {
        const char* t = nullptr;
        const Optional got = optional(message, true, &t);
        if (got == Optional::kTaken) *out = ToInteger(t);
        return got;
    };

    for (;;) {
        const char* token = NextToken();
        if (!token) return true;
        const int row = Keyword(token);
        // The keyword belongs to the next entry; without the push-back Parse would take that
        // entry's name for its keyword and report an error.
        if (row == kTexture || row == kMaterial) {
            pushed_back_ = true;
            return true;
        }
        int choice = 0;
        std::int32_t value = 0;
        float number = 0;
        switch (row) {
            case kBlend:
                if (!word(kBlendMessage,
                          {kNone, kCopy, kCopyA, kCopyM, kMask, kStep, kMultiBlend, kAnti, kAlpha0,
                           kAlpha, kAlpha2, kAlpha3, kAdd0, kAdd, kSub},
                          &choice))
                    return false;
                e.blend = BlendNumber(choice);
                break;
            case kLayer: {
                const char* t = NextToken();
                // Takes 0 to 15. ToInteger clamps and does not wrap, so a huge number also fails
                // the upper test.
                if (!t || !IsInteger(t) || ToInteger(t) < 0 || ToInteger(t) > 15)
                    return fail(kLayerMessage, t);
                e.layer = ToInteger(t);
                break;
            }
            case kZEnable:
                if (!word(kZEnableMessage, {kTrue, kFalse, kUseW}, &choice)) return false;
                // The setting has three states: false is 0, true is 1 and "usew" is 2, so it
                // cannot be read as a plain boolean.
                e.depth_test = choice == kTrue ? 1 : choice == kFalse ? 0 : 2;
                break;
            case kZWrite:
                if (!word(kZWriteMessage, {kTrue, kFalse, kOnly}, &choice)) return false;
                // Numbered like the depth test, with "only" as the third state, 2.
                e.depth_write = choice == kTrue ? 1 : choice == kFalse ? 0 : 2;
                break;
            case kCull:
                if (!word(kCullMessage, {kNone, kCw, kCcw, kCwCcw, kCcwCw}, &choice)) return false;
                // The last branch can only be "ccw_cw", because word has already refused
                // everything outside its list; a word added to that list needs its own case here
                // or it becomes 13.
                e.cull_mode = choice == kNone    ? 1
                              : choice == kCw    ? 2
                              : choice == kCcw   ? 3
                              : choice == kCwCcw ? 12
                                                 : 13;
                break;
            case kPoket:
            case kClip:
                // Removes the plain mark and adds the directive's own flag. Flags set by earlier
                // directives are not otherwise cleared, so @poket followed by @clip sets both.
                e.flags = (e.flags & ~kExtendPlain) | (row == kPoket ? kExtendPoket : kExtendClip);
                break;
            case kTrans: {
                e.flags = (e.flags & ~kExtendPlain) | kExtendTrans;
                Optional got = optional_real(kTransMessage, &e.trans_value1);
                // The three arguments are positional and each is tried only after the one before
                // it was found. "@trans 0.5 128" sets the first to 0.5 and the second to 128 /
                // 255, about 0.502, and leaves the third alone.
                if (got == Optional::kTaken) {
                    got = optional_integer(kTransMessage, &value);
                    if (got == Optional::kTaken) {
                        e.trans_value2 = float(value) / 255.0f;
                        got = optional_integer(kTransMessage, &e.trans_value3);
                    }
                }
                // An absent argument is a normal end of the list; only a token of the wrong kind
                // fails the entry.
                if (got == Optional::kError) return false;
                break;
            }
            case kWater: {
                e.flags |= kExtendWater | kExtendMovingWater;
                // Defaults go in before the optional reads: "@water" alone gives 0.06 and 0.02,
                // and "@water 0.1" gives 0.1 and 0.02. A repeated @water starts from these again,
                // not from the earlier values.
                e.water_value1 = 0.06f;
                e.water_value2 = 0.02f;
                Optional got = optional_real(kWaterMessage, &e.water_value1);
                if (got == Optional::kTaken) {
                    got = optional_real(kWaterMessage, &e.water_value2);
                    // Only a second value written as zero removes the moving flag set above:
                    // "@water 0.1 0" does, while leaving the value out keeps 0.02 and the flag.
                    if (got == Optional::kTaken && e.water_value2 == 0)
                        e.flags &= ~kExtendMovingWater;
                }
                if (got == Optional::kError) return false;
                break;
            }
            case kReflect:
                e.flags |= kExtendReflect;
                break;
            case kReflectCaster:
                if (!integer(kReflectCasterMessage, &value)) return false;
                // Zero sets a flag of its own and does not merely leave one clear, so an entry
                // without this directive can be told from one that says 0.
                e.flags |= value != 0 ? kExtendReflectTargetOn : kExtendReflectTargetOff;
                break;
            // Both spellings do the same: a required name, then an optional integer that leaves
            // bump_value as it was when missing.
            case kBump:
            case kBumpMap: {
                e.flags |= kExtendBump;
                if (!name(kBumpMessage, &e.bump_map)) return false;
                if (optional_integer(kBumpMessage, &e.bump_value) == Optional::kError) return false;
                break;
            }
            case kCubeMap:
                e.flags |= kExtendCubeMap;
                // Only the name is stored here; cube_map_texture is not touched by the reader.
                if (!name(kCubeMapMessage, &e.cube_map)) return false;
                break;
            case kNormalMap:
                e.flags |= kExtendNormalMap;
                if (!name(kNormalMapMessage, &e.normal_map)) return false;
                if (optional_real(kNormalMapMessage, &e.normal_map_value) == Optional::kError)
                    return false;
                break;
            case kMulti: {
                e.flags |= kExtendMulti;
                if (!name(kMultiMessage, &e.second_texture)) return false;
                Optional got = optional_real(kMultiMessage, &e.second_u_scale);
                // The second scale is tried only after the first was given, so "@multi a.bmp 2"
                // changes the u scale alone and v keeps its value.
                if (got == Optional::kTaken) got = optional_real(kMultiMessage, &e.second_v_scale);
                if (got == Optional::kError) return false;
                break;
            }
            case kScroll: {
                const char* t = NextToken();
                if (!t || !IsInteger(t) || ToInteger(t) < 0 || ToInteger(t) > 2)
                    return fail(kScrollMessage, t);
                e.scroll_mode = ToInteger(t);
                Optional got = Optional::kTaken;
                // Takes up to three reals and stops at the first one missing. "@scroll 1 0.5 @cull
                // cw" sets mode 1 and scroll[0] to 0.5; the other two keep their values.
                for (int i = 0; i < 3 && got == Optional::kTaken; ++i)
                    got = optional_real(kScrollMessage, &e.scroll[i]);
                if (got == Optional::kError) return false;
                break;
            }
            case kAnime: {
                const char* t = NextToken();
                // A negative frame count cannot size the frame list, and one
                // beyond any texture animation would only exhaust memory.
                if (!t || !IsInteger(t) || ToInteger(t) < 0 || ToInteger(t) > kMaxAnimeFrames)
                    return fail(kAnimeMessage, t);
                // A repeated @anime replaces the list, and assign would drop the raw pointers
                // without giving back their references, so they are released first.
                for (D3DTexture* frame : e.animation_frames)
                    if (frame) frame->Release();
                // Makes one null slot for each frame; the reader loads no textures. A count of 0
                // is accepted and leaves the list empty.
                e.animation_frames.assign(std::size_t(ToInteger(t)), nullptr);
                if (!real(kAnimeMessage, &e.animation_value)) return false;
                break;
            }
            case kCaster:
            case kReceiver: {
                const std::uint32_t bit = row == kCaster ? kExtendCaster : kExtendReceiver;
                if (!integer(row == kCaster ? kCasterMessage : kReceiverMessage, &value))
                    return false;
                // Here 0 clears the flag and any other value sets it, so a later @caster or
                // @receiver overrides an earlier one.
                e.flags = value != 0 ? e.flags | bit : e.flags & ~bit;
                break;
            }
            case kZBias:
                // Read into a local first, so a refused token leaves depth_bias as it was. "@zbias
                // 20" is then stored as 16 and "@zbias -1" as 0.
                if (!real(kZBiasMessage, &number)) return false;
                // Clamped so that nothing outside 0 to 16 is kept, not even
                // a NaN, which std::clamp would pass through.
                e.depth_bias = number > 0.0f ? std::min(number, 16.0f) : 0.0f;
                break;
            case kTrace:
                // All three integers are required and each drives its own flag: "@trace 1 0 1"
                // sets the first and third and clears the second. If one is missing, the flags
                // already handled stay changed.
                for (const std::uint32_t bit : {kExtendTrace1, kExtendTrace2, kExtendTrace3}) {
                    if (!integer(kTraceMessage, &value)) return false;
                    e.flags = value != 0 ? e.flags | bit : e.flags & ~bit;
                }
                break;
            case kEffectOnly:
                e.flags |= kExtendEffectOnly;
                break;
            case kNormalLight:
                e.flags |= kExtendNormalLight;
                break;
            case kFogDisable:
                e.flags |= kExtendFogDisable;
                break;
            case kLightDisable:
                e.flags |= kExtendLightDisable;
                break;
            // Also catches known words out of place, such as a surplus argument: in "@layer 3 4"
            // the layer becomes 3, then "4" is read as a directive and fails.
            default:
                return fail(kWrongEntry, token);
        }
    }
}

// Walks the entries in file order, so the first of two with the same kind and name wins. Both
// names are upper-cased alike before the comparison. The result points into this reader's list and
// must not outlive it; null means no name or no match.
const SMaterialExtendEntry* CXFileExtend::FindEntry(std::int32_t kind, const char* name) const {
    if (!name) return nullptr;
    for (const SMaterialExtendEntry& e : entries)
        if (e.kind == kind && win::UpperCaseAscii932(e.name) == win::UpperCaseAscii932(name))
            return &e;
    return nullptr;
}

std::string ReplaceFileName(const char* base, const char* other) {
    const std::string path = base ? base : "";
    // Cuts the file name off the base by its length: where FileNamePart gives "a.x" for "dir/a.x",
    // the first 7 - 3 = 4 characters, "dir/", remain. Any folder in the other path is dropped, and
    // a null argument counts as an empty string.
    std::string out = path.substr(0, path.size() - FileNamePart(path.c_str()).size());
    out += FileNamePart(other ? other : "");
    // Keeps the result within 4095 bytes by cutting its end.
    if (out.size() > 4095) out.resize(4095);
    return out;
}

std::unique_ptr<CXFileExtend> LoadXFileExtend(const char* model_path) {
    if (!model_path) return nullptr;
    const std::string path = model_path;
    const std::string file = FileNamePart(model_path);
    // The dot is searched for in the file name alone, so one in a folder name is not taken for the
    // extension. Only the last dot counts: "body.lod.x" becomes "body.lod.txt", and a name without
    // a dot just gets ".txt" added.
    const std::size_t dot = file.rfind('.');
    std::string text_path = path.substr(0, path.size() - file.size()) +
                            (dot == std::string::npos ? file : file.substr(0, dot)) + ".txt";
    SFileInfoA info;
    bool from_pack = false;
    // A model without such a text file is an ordinary case and returns null without an error
    // report.
    if (!FindFile(text_path.c_str(), &info, &from_pack)) return nullptr;
    auto extend = std::make_unique<CXFileExtend>();
    // The result is not tested: after a parse error, which has been reported by then, the caller
    // still receives the reader with the entries read so far. A non-null return therefore means
    // that the file was found, not that it was accepted whole.
    extend->Load(text_path.c_str());
    return extend;
}
