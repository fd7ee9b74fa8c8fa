// The user's settings: one process-wide record with a field per setting,
// filled from the registry at start-up, edited by the settings pages and
// read by the game. An absent value keeps its default; values are stored
// only when they differ from their default or were stored before.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/volume_scale.h"
#include "core/registry_values.h"

// Field names are the value names in the registry. Integer settings are
// REG_DWORD values read as signed 32-bit integers.
struct settings_values_t {
    // Message settings.
    std::int32_t MsgSkipUnseen = 0;
    std::int32_t MsgSkipLowCancel = 0;
    std::int32_t MsgUseRuby = 1;
    std::int32_t TextSpeed = 8;  // 0 to 12
    std::int32_t MsgAutoInterval = 1000;
    std::int32_t MsgAutoUnit = 60;
    std::int32_t MsgAutoNoVoiceToSkip = 0;
    std::int32_t MsgAlreadyColor = 0;
    std::int32_t MsgBtnAutoHide = 0;
    std::int32_t WndColor = static_cast<std::int32_t>(0x99FFFFFFu);  // ARGB
    // Volume settings (percent) and switches.
    std::int32_t MasterVolume = 100;
    std::int32_t MusicVolume = 35;
    std::int32_t SoundVolume = 95;
    std::int32_t VoiceVolume = 100;
    std::int32_t BackVolume = 100;
    std::int32_t MasterMute = 0;
    std::int32_t MusicMute = 0;
    std::int32_t SoundMute = 0;
    std::int32_t VoiceMute = 0;
    std::int32_t BackMute = 0;
    std::int32_t VoicePower = 0;
    // Voice settings ("male" and "female" live in section "voice").
    std::int32_t male = 1;
    std::int32_t female = 1;
    std::int32_t VoiceSkip = 0;
    // Miscellaneous settings.
    std::int32_t CursorAutoMove = 1;
    std::int32_t CursorSpeed = 4;  // 1 instant to 4 slow
    std::int32_t CursorImage = 2;
    std::int32_t BalloonEnable = 1;
    std::int32_t BalloonTime = 500;
    std::int32_t WindowDisguiseType = 2;
    std::int32_t FullScreenDisguiseType = 2;
    std::int32_t TextureFilterMin = 1;
    std::int32_t TextureFilterMag = 1;
    std::int32_t EnableImageCache = 0;  // compared with 1 on machines of 1 GiB or more
    std::int32_t PauseInactive = 0;
    std::int32_t AdvEffectEnable = 1;
    std::int32_t HSceneSkip = 1;
    std::int32_t LimitDifferenceCG = 0;
    std::int32_t ShadowEnable = 1;
    std::int32_t GlareEnable = 1;
    std::int32_t BumpEnable = 1;
    std::int32_t ReflectLevel = 1;
    // Battle settings.
    std::int32_t BtlSkipEnable = 0;
    std::int32_t BtlTextVisible = 1;
    std::int32_t BtlReopen = 1;
    std::int32_t BtlExclamation = 1;
    std::int32_t BtlSortMode = 2;
    // Start-up settings.
    std::int32_t DevType = 1;
    std::int32_t Fullscreen = 0;
    std::int32_t Fullcolor = 1;
    std::int32_t ScreenWidth = 1280;
    std::int32_t ScreenHeight = 720;
    std::int32_t RefreshRate = 0;
    std::int32_t DisplayAdapter = 0;
    std::int32_t Vsync = 1;
    std::int32_t HWCursor = 1;
    std::int32_t ShaderEnable = 1;
    std::int32_t MipMap = 1;
    std::int32_t WheelEnable = 1;
    std::int32_t DwmComposition = 1;
    std::int32_t D3D9On12 = 0;
    std::int32_t MovieSkip = 0;
    std::int32_t EvrMode2 = 0;
    std::int32_t DrawMode = 0;
    std::int32_t DepthFormat = 0;
    std::int32_t FieldReduce = 0;
    std::int32_t CharReduce = 0;
    std::int32_t PadEnable = 1;
    std::int32_t PadState = 0;
    std::int32_t ConnectNetwork = 1;
    std::int32_t AutoUpdate = 1;
    // Shell settings.
    std::int32_t CaptureFormat = 3;  // 0 BMP, 1 JPEG, 3 PNG
    std::int32_t StaffSkip = 0;
    // The online account: the zipped "username=...&password=..." text.
    std::vector<std::uint8_t> UserAccount;
};

// The largest "UserAccount" read.
inline constexpr std::uint32_t kUserAccountMaxBytes = 33792;

// One integer setting of the record.
struct setting_entry_t {
    const char* name;
    const wchar_t* section;                  // L"main" or L"voice"
    std::int32_t settings_values_t::*field;  // its start-up default is the record's initial value
};

// Every integer setting, in the order start-up reads them.
std::span<const setting_entry_t> integer_settings();

// The record of the running program.
settings_values_t& settings_values();

// The default a page compares with before storing: the start-up default,
// except "EnableImageCache", which is 1 with at least 1 GiB of physical
// memory (measured once).
std::int32_t setting_initial_default(const setting_entry_t& entry);

// Reads every integer setting into `settings` (absent values keep theirs)
// except those start-up reads at other steps ("D3D9On12", the texture
// filters, the voice group switches), then the window colour; replaces a
// channel volume above 100 by its default ("MasterVolume" stays as read),
// then reads "UserAccount". Every other value is taken as read: code that
// indexes a table or bounds a loop with a setting bounds it where it does so.
void read_settings_values(settings_values_t& settings);

// "TextureFilterMin" and "TextureFilterMag" (0 to 5), read once the device
// exists.
void read_texture_filters(settings_values_t& settings);

// The voice group switches "male" and "female" of section "voice".
void read_voice_group_switches(settings_values_t& settings);

// Reads one integer value of section "main"; false (and `value` unchanged)
// when it is absent or not 4 bytes.
bool read_setting_dword(const char* name, std::int32_t* value);

// The window colour: with a 16-byte "WndColorHSV" the current colour
// becomes it and "WndColor" follows from it; otherwise "WndColor" (as read,
// or its default) is converted into the current colour.
void read_window_colour(settings_values_t& settings);

// Stores every integer setting whose value differs from its initial default
// or that was stored before, then "WndColorHSV" likewise.
void store_settings_values(const settings_values_t& settings);

// The per-speaker voice value of `speaker` in section "voice": bits 0 to 15
// volume 0 to 100, bit 16 speaker off, bit 17 group off; 100 when absent.
std::int32_t speaker_voice_setting(const char* speaker);

// The effective volumes on the 0..10000 scale: music linear, the others
// through RatioToVolume; 0 while the channel or the master is muted.
EffectiveVolumes compute_effective_volumes(const settings_values_t& settings);

// The sound-effect volume (0..10000) that the settings give with an extra
// percentage: RatioToVolume(SoundVolume% x MasterVolume% x percent / 1000000,
// limited to 0..1); 0 when "MasterMute" or "SoundMute" is set.
std::int32_t SoundVolumeWithPercent(double percent);
// The same for voices with "VoiceVolume" and "VoiceMute".
std::int32_t VoiceVolumeWithPercent(double percent);

// Seconds the message window takes per character at "TextSpeed" `speed`
// (0 slowest; 12 and above 0, no typing; below 0 as 0). The settings page's
// typing sample and the scenario's message window type with it.
double TextSpeedDelay(std::int32_t speed);

// The gain voices are loaded with while "VoicePower" is on.
inline constexpr float kVoicePowerGain = 2.0f;

// Colour conversions between 0xAARRGGBB and hue (0 to 359), saturation,
// value and alpha (0 to 255), in integer arithmetic.
std::uint32_t hsv_to_argb(std::int32_t hue, std::int32_t saturation, std::int32_t value,
                          std::int32_t alpha);
window_colour_hsv_t argb_to_hsv(std::uint32_t argb);

// Restores every default of the record.
void reset_settings_values_for_testing();
