// Reading and storing the settings record, the window colour and the
// effective volumes.
#include "app/settings_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/environment_report.h"
#include "platform/win/byte_order.h"

namespace {

// Moves the user's settings between the registry and one process-wide record, and derives volumes,
// text delays and the window colour from it. One table ties each integer setting to its section,
// value name and field, so reading and storing are loops over it. A read leaves the field alone
// when the value is absent, which is how defaults survive. Storing covers the whole table, so the
// settings read at other steps must be in the record first, or their defaults would replace stored
// values.
#define SETTING(name) \
    { #name, L"main", &settings_values_t::name }
// The field name doubles as the registry value name, here and in SETTING, so after renaming a
// field the user's stored value is no longer found.
#define VOICE_SETTING(name) \
    { #name, L"voice", &settings_values_t::name }

// Start-up reads these in this order; the window colour comes after
// "ReflectLevel".
constexpr setting_entry_t kIntegerSettings[] = {
    SETTING(MsgSkipUnseen),
    SETTING(MsgSkipLowCancel),
    SETTING(TextSpeed),
    SETTING(MsgAutoInterval),
    SETTING(MsgAutoUnit),
    SETTING(MsgAutoNoVoiceToSkip),
    SETTING(MsgUseRuby),
    SETTING(MsgAlreadyColor),
    SETTING(MsgBtnAutoHide),
    SETTING(VoiceSkip),
    SETTING(MasterVolume),
    SETTING(SoundVolume),
    SETTING(MusicVolume),
    SETTING(VoiceVolume),
    SETTING(BackVolume),
    SETTING(MasterMute),
    SETTING(SoundMute),
    SETTING(MusicMute),
    SETTING(VoiceMute),
    SETTING(BackMute),
    SETTING(VoicePower),
    SETTING(AdvEffectEnable),
    SETTING(EnableImageCache),
    SETTING(LimitDifferenceCG),
    SETTING(PauseInactive),
    SETTING(MipMap),
    SETTING(DwmComposition),
    SETTING(MovieSkip),
    SETTING(EvrMode2),
    SETTING(HSceneSkip),
    SETTING(ShadowEnable),
    SETTING(GlareEnable),
    SETTING(BumpEnable),
    SETTING(ReflectLevel),
    SETTING(BalloonEnable),
    SETTING(BalloonTime),
    SETTING(CursorAutoMove),
    SETTING(CursorSpeed),
    SETTING(CursorImage),
    SETTING(WindowDisguiseType),
    SETTING(FullScreenDisguiseType),
    SETTING(CaptureFormat),
    SETTING(BtlSkipEnable),
    SETTING(BtlTextVisible),
    SETTING(BtlReopen),
    SETTING(BtlExclamation),
    SETTING(BtlSortMode),
    // Read at other steps of start-up (the Direct3D object, after the
    // device, or by their own loaders), kept here so that one table names
    // every integer setting.
    SETTING(WndColor),
    SETTING(TextureFilterMin),
    SETTING(TextureFilterMag),
    VOICE_SETTING(male),
    VOICE_SETTING(female),
    SETTING(D3D9On12),
    SETTING(ConnectNetwork),
    SETTING(AutoUpdate),
    SETTING(DevType),
    SETTING(Fullscreen),
    SETTING(Fullcolor),
    SETTING(ScreenWidth),
    SETTING(ScreenHeight),
    SETTING(RefreshRate),
    SETTING(DisplayAdapter),
    SETTING(Vsync),
    SETTING(HWCursor),
    SETTING(ShaderEnable),
    SETTING(WheelEnable),
    SETTING(DrawMode),
    SETTING(DepthFormat),
    SETTING(FieldReduce),
    SETTING(CharReduce),
    SETTING(PadEnable),
    SETTING(PadState),
    SETTING(StaffSkip),
};

#undef SETTING
#undef VOICE_SETTING

constexpr std::uint64_t kOneGibibyte = 1ull << 30;

// Settings of the table that read_settings_values leaves to other steps.
constexpr const char* kReadElsewhere[] = {"WndColor", "TextureFilterMin", "TextureFilterMag",
                                          "male",     "female",           "D3D9On12"};

bool ReadElsewhere(const char* name) {
    for (const char* other : kReadElsewhere)
        if (std::strcmp(other, name) == 0) return true;
    return false;
}

settings_values_t g_settings;

bool ReadDword(const wchar_t* section, const char* name, std::int32_t* value) {
    // The value lands in a local first, so a failed read leaves the caller's default in place. The
    // cast keeps the bits: 0x99FFFFFF becomes negative and converts back unchanged.
    win::Dword stored = 0;
    if (!read_registry_dword(section, win::kHkeyCurrentUser, name, &stored)) return false;
    *value = static_cast<std::int32_t>(stored);
    return true;
}

// The conversion brings a colour into range first, so that a broken stored
// value cannot reach outside its cases.
window_colour_hsv_t ClampColour(window_colour_hsv_t colour) {
    // The remainder of a negative hue is negative in C++, so 360 is added before the second
    // remainder: -30 gives 330, and 725 gives 5.
    colour.hue = ((colour.hue % 360) + 360) % 360;
    colour.saturation = std::clamp(colour.saturation, 0, 255);
    colour.value = std::clamp(colour.value, 0, 255);
    colour.fourth = std::clamp(colour.fourth, 0, 255);
    return colour;
}

}  // namespace

std::span<const setting_entry_t> integer_settings() {
    return kIntegerSettings;
}

settings_values_t& settings_values() {
    return g_settings;
}

// Other defaults come from the struct's initialisers, through a freshly built record. The field
// EnableImageCache itself starts at 0, so with 1 GiB or more an untouched 0 counts as differing
// from the default 1.
std::int32_t setting_initial_default(const setting_entry_t& entry) {
    if (std::strcmp(entry.name, "EnableImageCache") == 0) {
        static const bool large_memory = total_physical_memory() >= kOneGibibyte;
        return large_memory ? 1 : 0;
    }
    return settings_values_t{}.*entry.field;
}

bool read_setting_dword(const char* name, std::int32_t* value) {
    return ReadDword(L"main", name, value);
}

void read_window_colour(settings_values_t& settings) {
    std::uint8_t bytes[16];
    win::Dword size = 0;
    if (read_registry_value(L"main", win::kHkeyCurrentUser, "WndColorHSV", bytes, sizeof bytes,
                            &size) &&
        size == sizeof bytes) {
        const window_colour_hsv_t colour{win::ReadLeI32(bytes), win::ReadLeI32(bytes + 4),
                                         win::ReadLeI32(bytes + 8), win::ReadLeI32(bytes + 12)};
        // The current colour receives the four numbers as stored; hsv_to_argb clamps only its own
        // copy while deriving WndColor.
        set_current_window_colour_hsv(colour);
        settings.WndColor = static_cast<std::int32_t>(
            hsv_to_argb(colour.hue, colour.saturation, colour.value, colour.fourth));
        return;
    }
    // A failed read needs no branch: the record's present WndColor is converted, the default
    // 0x99FFFFFF to hue 0, saturation 0, value 255 and alpha 153.
    ReadDword(L"main", "WndColor", &settings.WndColor);
    set_current_window_colour_hsv(argb_to_hsv(static_cast<std::uint32_t>(settings.WndColor)));
}

void read_settings_values(settings_values_t& settings) {
    for (const setting_entry_t& entry : kIntegerSettings) {
        if (ReadElsewhere(entry.name)) continue;
        ReadDword(entry.section, entry.name, &(settings.*entry.field));
    }
    read_window_colour(settings);

    // A channel volume above 100 falls back to that channel's default.
    const settings_values_t defaults;
    // A stored MusicVolume of 150 becomes 35, while 100 stays. The fallback comes from a fresh
    // record, not from what `settings` held before the read.
    for (std::int32_t settings_values_t::*volume :
         {&settings_values_t::MusicVolume, &settings_values_t::SoundVolume,
          &settings_values_t::VoiceVolume, &settings_values_t::BackVolume}) {
        if (settings.*volume > 100) settings.*volume = defaults.*volume;
    }

    std::vector<std::uint8_t> account(kUserAccountMaxBytes);
    win::Dword size = 0;
    if (read_registry_value(L"main", win::kHkeyCurrentUser, "UserAccount", account.data(),
                            kUserAccountMaxBytes, &size)) {
        account.resize(size);
        settings.UserAccount = std::move(account);
    }
}

void read_texture_filters(settings_values_t& settings) {
    ReadDword(L"main", "TextureFilterMin", &settings.TextureFilterMin);
    ReadDword(L"main", "TextureFilterMag", &settings.TextureFilterMag);
}

void read_voice_group_switches(settings_values_t& settings) {
    ReadDword(L"voice", "male", &settings.male);
    ReadDword(L"voice", "female", &settings.female);
}

// UserAccount is not in the table, so a change to it is not written here.
void store_settings_values(const settings_values_t& settings) {
    for (const setting_entry_t& entry : kIntegerSettings) {
        write_registry_dword_if_changed(static_cast<win::Dword>(settings.*entry.field),
                                        static_cast<win::Dword>(setting_initial_default(entry)),
                                        entry.section, entry.name);
    }
    save_window_colour_hsv();
}

std::int32_t speaker_voice_setting(const char* speaker) {
    std::int32_t value = 100;
    ReadDword(L"voice", speaker, &value);
    return value;
}

EffectiveVolumes compute_effective_volumes(const settings_values_t& s) {
    // Two percentages of 100 multiply to 10000, hence the divisor: master 50 and channel 80 give
    // 0.4. Converting to double before multiplying avoids integer overflow with large stored
    // values, and the clamp limits a MasterVolume above 100.
    const auto ratio = [&s](std::int32_t volume) {
        return std::clamp(static_cast<double>(s.MasterVolume) * volume / 10000.0, 0.0, 1.0);
    };
    EffectiveVolumes volumes;
    volumes.music = (s.MasterMute || s.MusicMute)
                        ? 0
                        : static_cast<std::int32_t>(ratio(s.MusicVolume) * 10000.0);
    volumes.sound = (s.MasterMute || s.SoundMute) ? 0 : RatioToVolume(ratio(s.SoundVolume));
    volumes.voice = (s.MasterMute || s.VoiceMute) ? 0 : RatioToVolume(ratio(s.VoiceVolume));
    volumes.back = (s.MasterMute || s.BackMute) ? 0 : RatioToVolume(ratio(s.BackVolume));
    return volumes;
}

namespace {

// Works on the running program's record, whereas compute_effective_volumes takes one as an
// argument. Three percentages need the divisor 1000000: volume 80, master 50 and percent 50 give
// 0.2.
std::int32_t VolumeWithPercent(std::int32_t volume, bool muted, double percent) {
    const settings_values_t& s = settings_values();
    if (s.MasterMute || muted) return 0;
    const double ratio = static_cast<double>(volume) * s.MasterVolume * percent / 1000000.0;
    // std::clamp passes NaN through, so it is replaced by 0 first. An infinite percent with a
    // volume of 0 gives such a NaN; with positive volumes it is limited to 1.
    return RatioToVolume(std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 1.0));
}

}  // namespace

std::int32_t SoundVolumeWithPercent(double percent) {
    return VolumeWithPercent(settings_values().SoundVolume, settings_values().SoundMute != 0,
                             percent);
}

std::int32_t VoiceVolumeWithPercent(double percent) {
    return VolumeWithPercent(settings_values().VoiceVolume, settings_values().VoiceMute != 0,
                             percent);
}

double TextSpeedDelay(std::int32_t speed) {
    static constexpr std::array<double, 13> kDelays = {
        0.115, 0.095, 0.08, 0.065, 0.05, 0.04, 0.03, 0.02, 0.015, 0.01, 0.005, 0.0025, 0.0};
    // The clamp keeps the index inside the 13 entries; a negative speed would otherwise turn into
    // a huge unsigned index. The default speed 8 gives 0.015 seconds.
    return kDelays[static_cast<std::size_t>(std::clamp(speed, 0, 12))];
}

std::uint32_t hsv_to_argb(std::int32_t hue, std::int32_t saturation, std::int32_t value,
                          std::int32_t alpha) {
    const window_colour_hsv_t c = ClampColour({hue, saturation, value, alpha});
    const std::int32_t s = c.saturation;
    const std::int32_t v = c.value;
    std::int32_t r = v;
    std::int32_t g = v;
    std::int32_t b = v;
    if (s != 0) {
        // The hue circle has six sectors of 60 degrees: i is the sector, f the position in it, and
        // 15300 is 60 * 255, the full scale of f * s. One channel holds v, one p, and the third
        // rises (t) or falls (q). Hue 30 with s and v at 255 gives p 0 and t 127, so red 255,
        // green 127, blue 0.
        const std::int32_t i = (c.hue / 60) % 6;
        const std::int32_t f = c.hue % 60;
        const std::int32_t p = (255 - s) * v / 255;
        const std::int32_t q = (15300 - f * s) * v / 15300;
        const std::int32_t t = ((f - 60) * s + 15300) * v / 15300;
        switch (i) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    return static_cast<std::uint32_t>(c.fourth) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

window_colour_hsv_t argb_to_hsv(std::uint32_t argb) {
    const auto a = static_cast<std::int32_t>(argb >> 24);
    const auto r = static_cast<std::int32_t>((argb >> 16) & 0xFF);
    const auto g = static_cast<std::int32_t>((argb >> 8) & 0xFF);
    const auto b = static_cast<std::int32_t>(argb & 0xFF);
    const std::int32_t max = std::max({r, g, b});
    const std::int32_t min = std::min({r, g, b});
    window_colour_hsv_t colour{0, 0, max, a};
    // Equal channels are a grey and keep hue and saturation 0. The test also keeps d, and for
    // black max, from being a zero divisor.
    if (max != min) {
        const std::int32_t d = max - min;
        std::int32_t hue;
        // The largest channel sets the base angle, and the other two move it by up to 60 degrees
        // either way; on a tie red goes before green, green before blue. The divisions truncate,
        // so a round trip can shift the hue: 30 becomes 0xFF7F00, which comes back as 29.
        if (r == max) {
            hue = (g - b) * 60 / d;
        } else if (g == max) {
            hue = (b - r) * 60 / d + 120;
        } else {
            hue = (r - g) * 60 / d + 240;
        }
        // Red and blue at 255 with green at 0 give -60, which becomes 300.
        if (hue < 0) hue += 360;
        colour.hue = hue;
        colour.saturation = d * 255 / max;
    }
    return colour;
}

void reset_settings_values_for_testing() {
    // Assigns in place, so references handed out by settings_values() stay valid.
    g_settings = settings_values_t{};
}
