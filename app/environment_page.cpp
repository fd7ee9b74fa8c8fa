// The environment page.
#include "app/environment_page.h"

#include <array>
#include <optional>
#include <vector>

#include "app/control_font.h"
#include "app/dialog_support.h"
#include "app/settings_devices.h"
#include "app/settings_page_support.h"
#include "core/environment_report.h"
#include "core/log.h"
#include "platform/sysinfo/drives.h"
#include "platform/ui/clipboard.h"
#include "platform/win/format.h"
#include "vlib/file_access.h"

namespace app {
namespace {

constexpr int kDetailsBox = 1228;
constexpr int kCopyButton = 1229;
constexpr int kDetailsText = 1230;
constexpr int kCpuText = 1217;
constexpr int kClockText = 1218;
constexpr int kMemoryText = 1219;
constexpr int kOsText = 1220;
constexpr int kDriveCombo = 1356;
constexpr int kDriveText = 1221;
constexpr int kDriveFreeText = 1222;
constexpr int kDriveTotalText = 1223;
constexpr int kVideoText = 1224;
constexpr int kVideoVersionText = 1225;
constexpr int kSoundText = 1226;
constexpr int kSoundVersionText = 1227;
// The details text's font height in pixels at 96 DPI, and its colours: light
// grey on a dark background.
constexpr int kDetailsFontHeight = 12;
// In both colours the three components are equal, so the red and blue byte order makes no
// difference.
constexpr std::uint32_t kDetailsTextColour = 0xC8C8C8;
constexpr std::uint32_t kDetailsBackColour = 0x1E1E1E;

// The summary controls, in the order they are switched.
constexpr std::array<int, 12> kSummary = {
    kCpuText,       kOsText,         kClockText, kMemoryText,       kDriveCombo, kDriveText,
    kDriveFreeText, kDriveTotalText, kVideoText, kVideoVersionText, kSoundText,  kSoundVersionText};

// The details control goes on using this font after InitPage has returned, so the font is kept
// here until the page is destroyed.
struct page_state_t {
    ControlFont details_font;
};

// Built on first use and shared by every call of the page procedure. It holds one font, so it
// serves one open page at a time.
page_state_t& state() {
    static page_state_t instance;
    return instance;
}

// The log as UTF-16 text (without a byte-order mark); nothing when it
// cannot be read.
std::optional<std::wstring> ReadLog() {
    // A log that can't be read gives nullopt and an empty log gives an empty text. CopyLog relies
    // on the difference to decide whether to touch the clipboard.
    const std::optional<std::vector<std::uint8_t>> bytes = LoadWholeFile(log_file_path());
    if (!bytes) return std::nullopt;
    std::wstring text;
    // Each pair of bytes is one UTF-16 unit, low byte first: 41 00 gives 0x0041, the letter A. The
    // bound i + 1 drops an odd last byte and also copes with an empty file.
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
        text.push_back(static_cast<wchar_t>((*bytes)[i] | (*bytes)[i + 1] << 8));
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    return text;
}

// The drive letter matters only for removable drives: up to C they are called FDD, so A: gives
// "FDD" and E: gives "Removable".
const char* DriveTypeName(const sysinfo::DriveDescription& drive, char letter) {
    switch (drive.type) {
        case sysinfo::kDriveRemovable:
            return letter <= 'C' ? "FDD" : "Removable";
        case sysinfo::kDriveFixed:
            return "HDD";
        case sysinfo::kDriveRemote:
            return "Remote Drive";
        case sysinfo::kDriveCdrom:
            return "CD-ROM";
        case sysinfo::kDriveRamDisk:
            return "RAM Drive";
        default:
            return "Unknown";
    }
}

// Reads the drive number from the selected item's data, not from its position, because the list
// skips absent drives.
void ShowDrive(win::Hwnd page) {
    // With nothing selected the query gives a negative item. The index then becomes 26, one past
    // Z, and fails the range check below, so the texts are cleared.
    const win::LResult item = win::SendDlgItemMessageA(page, kDriveCombo, win::kCbGetCurSel, 0, 0);
    const win::LResult index =
        item < 0 ? 26
                 : win::SendDlgItemMessageA(page, kDriveCombo, win::kCbGetItemData,
                                            static_cast<win::WParam>(item), 0);
    sysinfo::DriveDescription drive;
    const char letter = static_cast<char>('A' + index);
    // The range is tested before DescribeDrive is called, so that call only sees letters from A to
    // Z. When it fails, the three texts are blanked so that the previous drive's figures don't
    // stay on screen.
    if (index < 0 || index >= 26 || !sysinfo::DescribeDrive(letter, &drive)) {
        for (int id : {kDriveText, kDriveFreeText, kDriveTotalText})
            win::SetDlgItemTextA(page, id, "");
        return;
    }
    // The label brings its own leading space, so a drive without one leaves no gap at the end:
    // "HDD NTFS [DATA]" against "HDD NTFS".
    const std::string label = drive.label.empty() ? "" : " [" + drive.label + "]";
    win::SetDlgItemTextA(page, kDriveText,
                         win::Format("%s %s%s", DriveTypeName(drive, letter),
                                     drive.file_system.c_str(), label.c_str())
                             .c_str());
    win::SetDlgItemTextA(page, kDriveFreeText, format_byte_size(drive.free_bytes));
    win::SetDlgItemTextA(page, kDriveTotalText, format_byte_size(drive.total_bytes));
}

// Lists the drives whose flags are not zero and stores each one's number, 0 to 25, as item data.
// With only C and E present, items 0 and 1 carry 2 and 4. The counter must match the combo's own
// positions, so the list has to keep the order of insertion.
void FillDrives(win::Hwnd page, const system_information_t& info) {
    int selected = 0;
    int count = 0;
    for (int i = 0; i < 26; ++i) {
        if (info.drives[i].flags == 0) continue;
        const std::string name = win::Format(" %c:", 'A' + i);
        win::SendDlgItemMessageA(page, kDriveCombo, win::kCbAddString, 0,
                                 reinterpret_cast<win::LParam>(name.c_str()));
        win::SendDlgItemMessageA(page, kDriveCombo, win::kCbSetItemData,
                                 static_cast<win::WParam>(count), i);
        // The drive flagged as temporary is preselected. If several are flagged the last one wins,
        // and if none is, the first item stays selected.
        if ((info.drives[i].flags & kDriveFlagTemporary) != 0) selected = count;
        ++count;
    }
    win::SendDlgItemMessageA(page, kDriveCombo, win::kCbSetCurSel,
                             static_cast<win::WParam>(selected), 0);
    // Selecting an item by message sends no selection-change notification, so the drive's texts
    // have to be filled in by hand here.
    ShowDrive(page);
    FitComboDropWidth(win::GetDlgItem(page, kDriveCombo));
}

void FillSummary(win::Hwnd page) {
    // The report is dereferenced directly, so it must exist before the page is opened.
    const system_information_t& info = *environment_report();
    win::SetDlgItemTextA(page, kCpuText, info.processor_name);
    win::SetDlgItemTextA(page, kClockText, FormatClock(info.frequency).c_str());
    win::SetDlgItemTextA(page, kOsText, info.os_name);
    win::SetDlgItemTextA(page, kMemoryText, format_byte_size(info.memory.total_phys));
    FillDrives(page, info);
    const std::optional<driver_summary_t> video = settings_devices().display_adapter();
    win::SetDlgItemTextA(page, kVideoText, video ? video->description.c_str() : "");
    win::SetDlgItemTextA(page, kVideoVersionText,
                         video ? FormatDriverVersion(video->version).c_str() : "");
    // Without a sound driver the description is blank but the version is formatted from 0, which
    // shows "0.00.00.0000". A missing display adapter leaves both of its texts blank.
    const std::optional<driver_summary_t> sound = settings_devices().sound_driver();
    win::SetDlgItemTextA(page, kSoundText, sound ? sound->description.c_str() : "");
    win::SetDlgItemTextA(page, kSoundVersionText,
                         FormatDriverVersion(sound ? sound->version : 0).c_str());
}

// Switches between the two views. Controls are disabled as well as hidden, so that the keyboard
// can't reach one that is not visible.
void ShowDetails(win::Hwnd page, bool details) {
    for (int id : kSummary) {
        SetEnabled(page, id, !details);
        SetShown(page, id, !details);
    }
    // The summary's labels lie under the details text: they go with the
    // summary, so that no control shows through another.
    const win::Rect under = win::RecordOf(win::GetDlgItem(page, kDetailsText)).rect;
    for (win::Hwnd child : win::RecordOf(page).children) {
        // Labels share the id -1 and can't be fetched by id, so they are found by walking the
        // children. Only a static control lying wholly inside the details rectangle counts; labels
        // elsewhere on the page stay visible.
        const win::WindowRecord label = win::RecordOf(child);
        if (label.id == -1 && label.kind == win::ControlKind::kStatic &&
            label.rect.left >= under.left && label.rect.right <= under.right &&
            label.rect.top >= under.top && label.rect.bottom <= under.bottom)
            win::ShowWindow(child, details ? win::kSwHide : win::kSwShow);
    }
    SetEnabled(page, kDetailsText, details);
    SetShown(page, kDetailsText, details);
}

void InitPage(win::Hwnd page) {
    PlaceSettingsPage(page);
    // The box starts unchecked and the details text hidden, which must agree, since ShowDetails
    // runs only on a click.
    SetChecked(page, kDetailsBox, false);
    SetShown(page, kDetailsText, false);
    const win::Hwnd details = win::GetDlgItem(page, kDetailsText);
    state().details_font.Set(details, kGothicFace, kDetailsFontHeight);
    win::SetControlColours(details, kDetailsTextColour, kDetailsBackColour);
    // The log is read once here, so the details view keeps the text from the moment the page
    // opened. The copy button reads the file again and can therefore deliver a newer log.
    win::SetDlgItemTextW(page, kDetailsText, ReadLog().value_or(L""));
    FillSummary(page);
    AttachExplanations(page, {{kDetailsBox, "動作環境の表示方法を変更します。"},
                              {kCopyButton,
                               "現在の動作環境などをクリップボードにコピーします。\r\n"
                               "サポートメールを送る際にCtrl+Vで貼り付けます。"}});
}

// The log on the clipboard; a missing log leaves it alone.
void CopyLog() {
    if (const std::optional<std::wstring> text = ReadLog()) win::SetClipboardUnicodeText(*text);
}

}  // namespace

// The threshold of 100000 hundredths is 1000 MHz. 99999 gives "999.99MHz" and 320000 gives
// "3.20GHz". Digits beyond the second decimal are cut off, not rounded: 345678 gives "3.45GHz".
std::string FormatClock(std::uint32_t value) {
    if (value < 100000) return win::Format("%d.%02dMHz", value / 100, value % 100);
    return win::Format("%d.%02dGHz", value / 100000, (value / 1000) % 100);
}

// Shifts each 16-bit part down and masks it. For example 0x000A000000010002 has the parts 10, 0, 1
// and 2 and gives "10.00.01.0002".
std::string FormatDriverVersion(std::uint64_t version) {
    const auto part = [version](int shift) {
        return static_cast<int>((version >> shift) & 0xFFFF);
    };
    return win::Format("%d.%02d.%02d.%04d", part(48), part(32), part(16), part(0));
}

win::IntPtr EnvironmentPageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                                win::LParam) {
    switch (message) {
        case win::kWmInitDialog:
            InitPage(page);
            return 1;
        case win::kWmCommand: {
            const int id = win::LoWord(wparam);
            const int code = win::HiWord(wparam);
            // The combo is tested before the click filter below, because its selection change
            // carries a different notification code and would be dropped there.
            if (id == kDriveCombo && code == win::kCbnSelChange) {
                ShowDrive(page);
                return 1;
            }
            if (code != win::kBnClicked) return 0;
            if (id == kDetailsBox) {
                // The view follows the box's current state instead of a flag of its own, so the
                // two can't drift apart.
                ShowDetails(page, IsChecked(page, kDetailsBox));
                return 1;
            }
            if (id == kCopyButton) {
                CopyLog();
                return 1;
            }
            return 0;
        }
        case win::kWmDestroy:
            // The font is released only when the page goes away, as the details control draws with
            // it until then.
            state().details_font.Release();
            return 0;
        default:
            return 0;
    }
}

}  // namespace app
