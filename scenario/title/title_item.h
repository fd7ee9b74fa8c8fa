// Title items: the clickable pictures of the title screen, built a grid at a
// time from the 252-byte records of an item file, filtered by the title page
// and flags, with the 48-byte animation entries of an animation file that
// move, scale, rotate or tint them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphics/device/d3d_texture.h"
#include "platform/win/window_display.h"

inline constexpr std::size_t kTitleItemRecordSize = 252;
inline constexpr std::size_t kTitleAnimEntrySize = 48;

// One animation entry, also the record of an animation file.
struct TitleAnimEntry {
    enum kind_t : std::int32_t { kMove = 1, kScale = 2, kRotate = 3, kTint = 4, kNone = 5 };
    static constexpr std::int32_t kNormalAndHover = 0x1;  // flags
    static constexpr std::int32_t kPressed = 0x2;

    std::int32_t id = 0;
    std::int32_t flags = 0;
    float start = 0;     // seconds
    float duration = 0;  // seconds; 0: inactive
    float elapsed = 0;   // seconds
    std::int32_t kind = 0;
    std::int32_t curve = 0;
    std::int32_t reverse = 0;
    std::array<float, 4> p{};
};

// One record of an item file: a grid of cells that become items.
struct TitleItemRecord {
    std::int32_t id = 0;
    std::array<std::string, 3> pictures;  // normal, hover, pressed; empty: none
    std::int32_t layer = 0;
    std::int32_t draw_flags = 0;
    std::int32_t columns = 0, rows = 0;
    std::int32_t cell_limit = 0;
    std::int32_t layout = 0;  // 1 rows first, 2 columns first, 3 diagonal
    std::int32_t cell_width = 0, cell_height = 0;
    std::int32_t step_x = 0, step_y = 0;
    std::int32_t base_x = 0, base_y = 0;
    std::array<std::array<std::int32_t, 2>, 3> source{};  // x, y per picture
    std::string script;                                   // "title" for "*"
    std::string label;                                    // empty for "*"
    std::int32_t left_result = -1;
    std::int32_t right_result = -1;
    std::int32_t condition = -1;  // -1 always; low byte 1 unseen, 2 seen
    std::int32_t page_filter = 0;
};

// Whole records in file order; a trailing partial record is ignored.
std::vector<TitleItemRecord> ReadTitleItemRecords(std::span<const std::uint8_t> bytes);
std::vector<TitleAnimEntry> ReadTitleAnimEntries(std::span<const std::uint8_t> bytes);

// Whether a record with `filter` shows on `page` (-1: no page).
bool TitlePageFilterPasses(std::int32_t filter, std::int32_t page);

// One cell a record visits, before the pictures load.
struct title_cell_t {
    std::int32_t column = 0, row = 0;  // horizontal and vertical cell index
    std::int32_t left_result = -1, right_result = -1;
    std::int32_t flag_index = -1;
    bool shown = false;
};
// The cells of a record on `page`, in visiting order, shown or not.
std::vector<title_cell_t> TitleRecordCells(const TitleItemRecord& record, std::int32_t page);

struct TitleItem {
    static constexpr std::int32_t kShadow = 0x1;  // draw flags
    static constexpr std::int32_t kGlow = 0x2;
    static constexpr std::int32_t kDim = 0x4;
    static constexpr std::int32_t kPageUpResult = 1001;
    static constexpr std::int32_t kPageDownResult = 1002;

    std::int32_t id = 0;
    std::array<gpu::Ref<D3DTexture>, 3> pictures;
    std::array<std::string, 3> picture_names;
    std::int32_t layer = 0;
    std::int32_t draw_flags = 0;
    win::Rect hit{};  // screen pixels
    std::array<win::Rect, 3> source{};
    std::string script = "title";
    std::string label;
    std::int32_t left_result = -1;
    std::int32_t right_result = -1;
    std::int32_t flag_index = -1;
    std::vector<TitleAnimEntry> anims;
};

// The item of a cell, its hit rectangle in screen pixels (scaled and moved by
// the letterbox) and its source rectangles, without pictures.
std::unique_ptr<TitleItem> MakeTitleItem(const TitleItemRecord& record, const title_cell_t& cell);

// "_AddTitleItem": formats the names with `number` (unless negative), reads
// the files from the data folder and appends the items to the title screen.
// False after "Title: AddItem error." when a file or a picture fails; items
// made before the failure stay.
bool AddTitleItem(const char* item_file, std::int32_t number, const char* anim_file);

// Advances every active entry by dt seconds; an entry whose time is up is
// switched off.
void AdvanceTitleAnims(std::vector<TitleAnimEntry>& anims, double dt);

// The pose the entries give a picture (`pressed`: the pressed picture's).
struct title_pose_t {
    float move_x = 0, move_y = 0;
    float scale_x = 1, scale_y = 1;
    float rotation = 0;                     // radians
    std::array<float, 4> tint{1, 1, 1, 1};  // red, green, blue, alpha
};
title_pose_t EvaluateTitleAnims(const std::vector<TitleAnimEntry>& anims, bool pressed);

// Draws picture `index` of the item (or the nearest lower one it has) at
// `time` seconds of hover with the glow `pulse` (0 to 255); may open the
// hover balloon.
void DrawTitleItem(const TitleItem& item, double time, int index, std::uint32_t pulse);

// The shadow colour is taken once per run (tests put it back).
void reset_title_items_for_testing();
