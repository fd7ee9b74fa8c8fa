// The staff roll: credits scrolling up the screen in five fonts, with
// scrolling and still pictures, timed by the music clock so that the roll
// ends with the music. A process named "Staffroll" plays it, fades to the
// background colour over four seconds at its end (or on a skip), captures
// the last frame as the scenario background and releases itself. Main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/process.h"
#include "scenario/title/title_item.h"

class D3DFont;

inline constexpr std::size_t kStaffRecordSize = 265;
inline constexpr int kStaffFontCount = 5;

// One record of a staff-roll data file.
struct staff_record_t {
    std::int32_t type = 0;
    std::int32_t value = 0;
    std::uint8_t alignment = 0;  // 'C', 'L' or 'R' for a text line
    std::string text;            // the line, or a picture name
};
// The records of a data file; nothing when its size is not a whole, non-zero
// number of records.
std::optional<std::vector<staff_record_t>> ReadStaffRecords(std::span<const std::uint8_t> bytes);

struct staff_line_t {
    double start = 0, end = 0;  // roll milliseconds
    int font = 0;
    std::int32_t x = 0;
    std::string text;
};

struct staff_picture_t {
    double start = 0;
    double end = 0;  // the largest double for a still picture no record ends
    double fade_in = 0, fade_out = 0;
    std::int32_t type = 0;
    std::int32_t x = 0;
    gpu::Ref<D3DTexture> texture;
};

struct font_release_t {
    void operator()(D3DFont* font) const;
};

class CStaffRoll {
public:
    // Builds the five fonts at the current screen scale; starts its clock
    // at the music clock now.
    CStaffRoll();

    // Music clock - start clock (unsigned) + offset, in milliseconds.
    double Clock() const;

    std::deque<staff_line_t> pending_lines, active_lines;
    std::deque<staff_picture_t> pending_pictures, active_pictures;
    std::uint32_t start_clock = 0;
    double end_time;  // the largest double until the data sets it
    double clock_offset = 0;
    std::array<std::unique_ptr<D3DFont, font_release_t>, kStaffFontCount> fonts;
    std::array<double, kStaffFontCount> line_heights{};
};

bool LoadStaffRollData(CStaffRoll& roll, const char* name);
// Draws the roll at its clock; true once its end time is reached.
bool DrawStaffRoll(CStaffRoll& roll);

class CStaffProcess final : public CProcess {
public:
    CStaffProcess();
    ~CStaffProcess() override;
    int Update(double dt) override;
    int Draw() override;
};

// "_BeginStaffroll": pushes the staff process and builds one roll; false
// (after its log line) when the data does not load.
bool BeginStaffroll(const char* name, bool dark);

struct staff_state_t {
    std::vector<std::unique_ptr<CStaffRoll>> rolls;
    CStaffProcess* process = nullptr;
    bool dark = false;
    bool finished = false;
    double end_timer;  // the largest double while not running
    bool skip_allowed = false;
};
staff_state_t& staff_state();

// The music clock in milliseconds since the music started; 0 without music.
std::uint32_t StaffMusicClock();
// Replaces the music clock (null: the music window's); tests.
void set_staff_music_clock_for_testing(std::uint32_t (*clock)());
// Ends the process and empties the state (tests).
void reset_staff_roll_for_testing();
