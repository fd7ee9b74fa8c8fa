// The save and load menus.
#include "scenario/saves/save_load_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/frame_hooks.h"
#include "app/shell_sound.h"
#include "graphics/text/d3d_font.h"
#include "platform/win/code_page.h"
#include "platform/win/date_format.h"
#include "scenario/player/message_box.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/system_menu.h"
#include "scenario/saves/save_flows.h"
#include "scenario/saves/slot_table.h"
#include "scenario/saves/slot_thumbnail_texture.h"
#include "ui/make_font.h"
#include "ui/widgets.h"
#include "vlib/path_table.h"

namespace vessik {
namespace {

// These two system flags decide whether the player may change between the menus: the constructor
// reads the flag of the opposite menu, and switch_menu reads it again when the change is asked
// for. RestoreDataArea sets both to 1 during a load.
constexpr int kFlagLoadAllowed = 0;
constexpr int kFlagSaveAllowed = 1;
// Pages 0 to 9 show the normal slots 0 to 99. Page 10 shows the automatic slots 100 to 109, and
// the page after it begins with the interrupt slot.
constexpr int kLastNormalPage = 9;
constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::int32_t kNotSelectable = 0x10;
// The grid lines of the save and of the load menu.
constexpr std::uint32_t kSaveLines = 0xFF72869Eu, kLoadLines = 0xFF9B7979u;

// Command values.
constexpr int kCommandLoad = 0;
// The load and save values must equal the menu's mode numbers, because on_command compares the
// chosen value with mode_ to recognise the menu's own item.
constexpr int kCommandSave = 1;
constexpr int kCommandBack = 2;

// Layout units (scaled by the display scale x 1.25).
constexpr float kCellWidth = 360, kCellHeight = 88, kTabStrip = 24, kFirstGap = 60;
// With a display scale of 1 the layout scale is 1.25, so this canvas covers 1280 by 720 pixels, a
// cell measures 450 by 110 and the tab strip is 30 high.
constexpr float kCanvasWidth = 1024, kCanvasHeight = 576, kTopMargin = 12;
constexpr float kHeader = 30, kInnerMargin = 12;
// The thumbnail fills 85 % of the row's height at 16:9.
constexpr float kThumbnailShare = 0.85f, kThumbnailAspect = 16.0f / 9.0f;

void play(const char* sound) {
    app::shell_sound().play_system_sound(sound);
}

// The save time in the user's date and time formats, as the main window's
// slot items show it.
std::string format_save_time(std::uint64_t file_time) {
    const win::FileTime time = win::FileTime::FromTicks(file_time);
    return win::GetDateFormat(time) + " " + win::GetTimeFormat(time);
}

// A picture of the picture folder, or null when it cannot be loaded.
gpu::Ref<D3DTexture> load_picture(const char* name) {
    // The texture arrives through an out parameter. If the call fails but still set it, it is
    // released here, and the caller gets an empty reference, which the drawing code treats as a
    // missing picture.
    D3DTexture* texture = nullptr;
    if (gpu::Failed(GetTextureByName(CPathTable::Get(path_category::kPicture, name), &texture, 0, 0,
                                     gpu::kFmtUnknown, gpu::Pool::kManaged))) {
        if (texture != nullptr) texture->Release();
        return {};
    }
    return gpu::Ref<D3DTexture>(texture);
}

// Draws the whole picture into the rectangle; `alpha` 0 to 255.
void draw_picture(D3DTexture* picture, const menu2::rect_f& area, std::uint32_t alpha,
                  float source_width = 0, float source_height = 0) {
    // A null picture draws nothing, so callers may pass the pointer of a picture that failed to
    // load without testing it.
    if (picture == nullptr) return;
    const D3DTexture::FRect destination{area.left, area.top, area.right, area.bottom};
    // Width and height fall back to the image's own size separately when given as 0. Row
    // thumbnails pass their picture size, so just that top left part of the texture is drawn.
    const D3DTexture::FRect source{
        0, 0, source_width > 0 ? source_width : static_cast<float>(picture->image_width),
        source_height > 0 ? source_height : static_cast<float>(picture->image_height)};
    // The alpha goes into the top byte over white, so 0x80 becomes 0x80FFFFFF and the picture
    // keeps its own colours.
    picture->DrawQuad(destination, &source, alpha << 24 | 0xFFFFFFu, 0);
}

// Slots of the page: 10 p to 10 p + 9, column by column.
int slot_of(int page, const menu2::GridT& cell) {
    // Page 3, column 0, row 2 gives slot 32, which the row shows as "033". The formula gives
    // distinct slots only while a page's columns times rows make exactly ten.
    return page * 10 + cell.column * save_load_menu_t::kRows + cell.row;
}

}  // namespace

// The constructor stores settings and makes no widgets; build must follow before the menu is
// pushed. The work cannot move in here, because the rows ask the derived class's selectable, which
// is reachable only once the whole object exists. A save menu gets 10 pages, since its selectable
// refuses slots from 100 up; the load menu gets 12.
save_load_menu_t::save_load_menu_t(bool player, bool retained, int mode, bool option,
                                   int initial_page, int last_normal_page)
    : toplevel_menu_t(player),
      mode_(mode),
      retained_(retained),
      page_count_(mode == 1 ? 10 : 12),
      option_(option),
      scale_(static_cast<float>(app::screen_scale() * 1.25)),
      pages_(static_cast<std::size_t>(page_count_)),
      current_page_(initial_page),
      last_normal_page_(std::clamp(last_normal_page, 0, kLastNormalPage)) {
    // The save menu asks for the load flag and the load menu for the save flag. With option_ set
    // the item can be chosen whatever the flag says, and switch_menu then makes the decision.
    switch_allowed_ =
        option_ || (player && _GetSystemFlag(is_save() ? kFlagLoadAllowed : kFlagSaveAllowed));
}

// The callbacks capture a bare `this` while the widgets are held by shared pointers and may live
// longer. A callback newly attached to a page, a column, the caption or the tabs has to be cleared
// here as well.
save_load_menu_t::~save_load_menu_t() {
    // Whoever still holds a widget must not reach this menu.
    for (const auto& page : pages_)
        if (page != nullptr) {
            page->on_select = nullptr;
            page->input_filter = nullptr;
            page->item_draw = nullptr;
            page->after_draw = nullptr;
        }
    if (caption_ != nullptr) caption_->item_draw = nullptr;
    for (menu2::CMenu2* column : {command_.get(), operation_.get()})
        if (column != nullptr) {
            column->item_draw = nullptr;
            column->on_select = nullptr;
            column->input_filter = nullptr;
        }
    widget().input_filter = nullptr;
    widget().on_advance = nullptr;
    widget().on_cursor_moved = nullptr;
    widget().item_draw = nullptr;
}

// Fills `out` with a copy of the table entry and tells whether the slot is in use. A number
// outside the table gives a default entry and false, so SlotEntry is never asked for it from here.
bool save_load_menu_t::slot_entry(int slot, slot_entry_t& out) const {
    if (slot < 0 || slot >= kSlotCount) {
        out = slot_entry_t{};
        return false;
    }
    out = SlotEntry(slot);
    return out.in_use != 0;
}

// Gives null for a page number out of range, including the -1 that current_page_ holds before the
// first page is shown, and for a page not yet made, since show_page makes pages on demand.
menu2::CMenu2* save_load_menu_t::page_widget(int page) const {
    if (page < 0 || page >= page_count_) return nullptr;
    return pages_[static_cast<std::size_t>(page)].get();
}

// A record exists once fill_page has made it, so a slot on a page that was not shown yet may give
// null.
const save_load_menu_t::row_t* save_load_menu_t::row(int slot) const {
    const auto it = rows_.find(slot);
    return it != rows_.end() ? &it->second : nullptr;
}

// Finds the rows that get the "new" mark, one among the normal slots and one among the automatic
// ones, with -1 for a group without a dated save. build also takes its opening page from the
// normal result.
void save_load_menu_t::find_newest_slots() {
    // Slot 0 (quick) never counts; among equal times the lowest slot wins.
    auto newest = [this](auto slots) {
        int found = -1;
        std::uint64_t time = 0;
        for (const int slot : slots) {
            slot_entry_t entry;
            if (!slot_entry(slot, entry) || entry.file_time == 0) continue;
            // The strict comparison keeps the first slot met among equal times: with slots 5 and 7
            // saved at the same time, 5 wins. A test with >= would choose 7.
            if (found < 0 || entry.file_time > time) {
                found = slot;
                time = entry.file_time;
            }
        }
        return found;
    };
    std::vector<int> normal;
    for (int slot = 1; slot < kNormalSlotEnd; ++slot) normal.push_back(slot);
    // The interrupt slot competes with the normal ones, so a load menu can open on its page when
    // it is the newest. Being last in the list, it loses a tie against a normal slot.
    normal.push_back(kInterruptSlot);
    std::vector<int> automatic;
    for (int slot = kAutoSlotFirst; slot < kInterruptSlot; ++slot) automatic.push_back(slot);
    newest_normal_ = newest(normal);
    newest_auto_ = newest(automatic);
}

// Makes the widgets once, in a fixed order: slot table, grid geometry, pictures, caption, side
// columns, tabs and lastly the first page. Later steps read what earlier ones stored. `cell`, when
// given, is where the cursor of the first page goes.
void save_load_menu_t::build(const menu2::GridT* cell) {
    // The table as the rows read it; the main window's slot items are made
    // from it afresh whenever the window's pop-up opens.
    RefreshSaveSlots(false);
    small_font_ = menu2::MakeFont(static_cast<std::int32_t>(std::lround(15 * scale_)), 1, false);

    // The cell sizes are rounded to whole pixels before they are multiplied. make_page rounds in
    // the same way, so the page widget and this grid size agree; a change to one rounding must be
    // made in both.
    const float grid_width = kColumns * std::trunc(kCellWidth * scale_ + 0.5f);
    const float grid_height =
        kRows * std::trunc(kCellHeight * scale_ + 0.5f) + std::trunc(kTabStrip * scale_ + 0.5f);
    const app::content_rect_t& area = app::content_rect();
    // About two thirds of the free width goes to the left of the grid, where the command column
    // stands 120 units out from it.
    grid_x_ = static_cast<float>(area.left) + 0.67f * (kCanvasWidth * scale_ - grid_width);
    // The grid is centred in the canvas height and then pushed down by 12 units, which is 15
    // pixels at a scale of 1.25. The tabs and the header lie above this point.
    grid_y_ = static_cast<float>(area.top) + (kCanvasHeight * scale_ - grid_height) / 2 +
              kTopMargin * scale_;
    // The pictures must be loaded before the caption and the pages: make_caption sizes the delete
    // area from the bin picture, and make_row adds the text "Quick" or "New" when its picture is
    // missing.
    load_pictures();
    make_caption(grid_width);

    // The command column: switch to the other menu, or go back.
    command_ = std::make_shared<menu2::CMenu2>(menu2::kAuto, menu2::kAuto, menu2::kAuto,
                                               menu2::kAuto, nullptr);
    command_->SetFont(menu2::MakeFont(static_cast<std::int32_t>(font_size()), 1, false));
    command_->wrap_rows = true;
    command_->dirty_flags |= menu2::CMenu2::kDirtyLayout;
    // Without permission to switch, both the save and the load item become unselectable and Back
    // stays usable. The menu's own item keeps the highlight colour in either case, since `own` is
    // tested first.
    auto command_item = [this](const char* text, int value, bool own) {
        const bool allowed = switch_allowed_ || value == kCommandBack;
        const std::uint32_t colour = own ? kHighlight : allowed ? kWhite : kGrey;
        return menu2::CMenu2Item(allowed ? 0 : kNotSelectable, text, colour,
                                 any::CAny::Int64(value));
    };
    command_->AddItem(command_item("セーブ", kCommandSave, is_save()));
    command_->AddItem(command_item("ロード", kCommandLoad, !is_save()));
    command_->AddItem(command_item("もどる", kCommandBack, false));
    // The cursor starts on the opposite menu's item: row 1, the load item, in the save menu and
    // row 0 in the load menu.
    command_->SetCursor({0, is_save() ? 1 : 0}, false);
    command_->MoveTo(grid_x_ - 120 * scale_, grid_y_ + kTabStrip * scale_);
    command_->item_draw = [this](const menu2::CMenu2&,
                                 const menu2::CMenu2Item::SDrawParam& parameter) {
        draw_column_item(parameter);
    };
    command_->on_select = [this](menu2::CMenu2&, bool decided, const menu2::GridT* at, bool) {
        on_command(decided, at);
    };
    // operation_ is read when a key arrives, not when the filter is set, so it does not matter
    // that the operation column is made after this line. The null for Next stands for the current
    // page.
    command_->input_filter = [this](menu2::CMenu2&, std::int32_t code, bool repeat, bool, bool) {
        // Previous leads to the operation column, next to the page.
        return column_input(code, repeat, operation_.get(), nullptr);
    };
    make_operation_column();

    // The page tabs: the menu's own widget, one column per tab.
    menu2::CMenu2& tabs = widget();
    tabs.SetColumnCount(kTabCount);
    static const char* const kTabTexts[kTabCount] = {"1", "2", "3", "4",  "5",    "6",
                                                     "7", "8", "9", "10", "Auto", "中断"};
    // Twelve tabs are added for either menu, with the page number as column and value. In the save
    // menu the strip's size leaves room for ten, and show_page ignores page numbers beyond its
    // page count.
    for (int tab = 0; tab < kTabCount; ++tab) {
        tabs.SetCurrentColumn(tab);
        tabs.AddItem(menu2::CMenu2Item(0, kTabTexts[tab], kWhite, any::CAny::Int64(tab)));
    }
    tabs.SetCurrentColumn(0);
    // The labels in a font that the 24-unit strip holds whole; the menu's
    // own font is taller than the strip.
    tabs.SetFont(menu2::MakeFont(static_cast<std::int32_t>(std::lround(18 * scale_)), 1, false));
    // The tabs share the grid's width less 60 units, divided by the pages this menu has, so the
    // ten tabs of the save menu are wider than the twelve of the load menu.
    const float tab_width = (grid_width - kFirstGap * scale_) / static_cast<float>(page_count_);
    tabs.SetFixedCellSize(tab_width, std::trunc(kTabStrip * scale_ + 0.5f));
    // The strip has room for the pages this menu can show.
    tabs.SetSize(tab_width * static_cast<float>(page_count_),
                 std::trunc(kTabStrip * scale_ + 0.5f));
    tabs.bars_allowed = false;
    tabs.buttons_allowed = false;
    dress(tabs, page_count_, 1);
    tabs.MoveTo(grid_x_, grid_y_ - kTabStrip * scale_);
    tabs.input_filter = [this](menu2::CMenu2&, std::int32_t code, bool repeat, bool, bool) {
        return tab_input(code, repeat);
    };
    tabs.on_advance = [this](menu2::CMenu2&, double) {
        // Under a newer menu (a question) the keys only follow their state
        // and no drag starts.
        const bool on_top =
            !toplevel_menu_stack().empty() && toplevel_menu_stack().front().get() == this;
        // The keys are followed even under a question, so a key pressed there and still held when
        // it closes counts as already used and does not turn the page.
        frame_keys(on_top);
        if (on_top) drag_step(sample_pointer());
    };
    // While a row is dragged over the tabs, the tab under it shows its page.
    tabs.on_cursor_moved = [this](menu2::CMenu2&, const menu2::GridT& cell) {
        if (drag_.dragging && cell.column >= 0 && cell.column != current_page_)
            show_page(cell.column);
    };
    tabs.item_draw = [this](const menu2::CMenu2&, const menu2::CMenu2Item::SDrawParam& p) {
        draw_tab(p);
    };
    // A key held while the menu opens acts only after its release.
    key_latches_.fill(true);

    // This has to run before the first show_page, because make_row compares its slot with the
    // newest slots to choose the row's mark.
    find_newest_slots();
    int page = current_page_;
    // A page number out of range, such as the -1 from open_slot_menu, means to open at the newest
    // save: slot 47 gives page 4, the interrupt slot gives its own page, and no save at all gives
    // page 0.
    const bool automatic = page < 0 || page >= kTabCount;
    if (automatic)
        page = newest_normal_ < 0
                   ? 0
                   : (newest_normal_ == kInterruptSlot ? kInterruptPage : newest_normal_ / 10);
    // When the interrupt save is the newest, the save menu has no such page and opens on page 9,
    // its last one.
    page = std::min(page, page_count_ - 1);
    // The wanted page is held in `page` by now. Leaving it in current_page_ would make show_page
    // take it as already shown, and the page would not be made.
    current_page_ = -1;
    menu2::CMenu2* shown = show_page(page);
    if (automatic && shown != nullptr) {
        // The focus moves within the menu's group (here and at every move
        // between its widgets): a group of its own would leave the tabs and
        // the columns inactive, grey and deaf to the pointer.
        menu2::CWidgets::GetInstance().Raise(shown);
        tabs.SetCursor({page, 0}, false);
    }
    // switch_menu passes the old menu's cursor cell, so the cursor stays in the same place across
    // a change of menu.
    if (cell != nullptr && shown != nullptr) shown->SetCursor(*cell, true);
}

void save_load_menu_t::load_pictures() {
    new_picture_ = load_picture("new");
    quick_picture_ = load_picture("quick");
    title_picture_ = load_picture(is_save() ? "save" : "load");
    bin_picture_ = load_picture("bin");
}

// Lays out the header and makes a one-item menu as its drawing surface. The item cannot be chosen;
// it gives item_draw a cell through which draw_caption paints the pictures and the prompt.
void save_load_menu_t::make_caption(float grid_width) {
    // The header above the tabs: the title picture and the prompt on the
    // left, the "bin" picture (the delete area) on the right, both as high
    // as the header.
    const float header = std::trunc(kHeader * scale_ + 0.5f);
    const float top = grid_y_ - std::trunc(kTabStrip * scale_ + 0.5f) - header;
    caption_area_ = {grid_x_, top, grid_x_ + grid_width, top + header};
    // Without a usable bin picture the delete area stays an empty rectangle. The height test below
    // also prevents a division by zero.
    delete_area_ = {};
    if (bin_picture_ && bin_picture_->image_height != 0) {
        // The width follows the picture's proportions: a 64 by 32 picture in a header 38 pixels
        // high becomes 76 wide, set against the right edge.
        const float width = header * static_cast<float>(bin_picture_->image_width) /
                            static_cast<float>(bin_picture_->image_height);
        delete_area_ = {caption_area_.right - width, top, caption_area_.right, top + header};
    }
    caption_ = std::make_shared<menu2::CMenu2>(grid_x_, top, grid_width, header, nullptr);
    caption_->frame_shown = false;
    caption_->cursor_enabled = false;
    caption_->bars_allowed = false;
    caption_->buttons_allowed = false;
    caption_->SetFixedCellSize(grid_width, header);
    caption_->SetSize(grid_width, header);
    caption_->AddItem(menu2::CMenu2Item(kNotSelectable, "ページ", kWhite, any::CAny()));
    caption_->MoveTo(grid_x_, top);
    caption_->item_draw = [this](const menu2::CMenu2&, const menu2::CMenu2Item::SDrawParam&) {
        draw_caption();
    };
    prompt_font_ =
        menu2::MakeFont(static_cast<std::int32_t>(std::trunc(18 * scale_ + 0.5f)), 1, false);
}

// Draws from left to right and moves `x` past the title, so the prompt starts at the left edge
// when the title picture is missing.
void save_load_menu_t::draw_caption() {
    const float top = caption_area_.top;
    const float header = caption_area_.bottom - top;
    float x = caption_area_.left;
    if (title_picture_ && title_picture_->image_height != 0) {
        const float width = header * static_cast<float>(title_picture_->image_width) /
                            static_cast<float>(title_picture_->image_height);
        draw_picture(title_picture_.Get(), {x, top, x + width, top + header}, 0xFF);
        x += width + kInnerMargin * scale_;
    }
    if (!prompt_.empty() && prompt_font_ != nullptr) {
        menu2::CMenu2Item::SDrawParam cell;
        cell.x = x;
        // Centres a line of 18 units in the header: at a scale of 1.25 the line is 23 pixels and
        // the header 38, so the text starts 7.5 pixels down.
        cell.y = top + (header - std::trunc(18 * scale_ + 0.5f)) / 2;
        cell.width = delete_area_.left - x;
        cell.height = header;
        menu2::CMenu2Item::DrawText(cell, prompt_font_.get(), kWhite, 0xFF000000u, nullptr,
                                    prompt_.c_str(), -1, /*alignment=*/0, nullptr);
    }
    draw_picture(bin_picture_.Get(), delete_area_, 0xFF);
}

// Shortens a thumbnail's text until the small font fits it into the row's third line. It is called
// when the row record is made, so drawing need not measure again. Without a font the text stays
// whole.
std::string save_load_menu_t::fit_message(std::string text) const {
    if (small_font_ == nullptr) return text;
    // The row's text width: the cell less the thumbnail with its margins.
    const float cell_width = std::trunc(kCellWidth * scale_ + 0.5f);
    const float cell_height = std::trunc(kCellHeight * scale_ + 0.5f);
    const float thumbnail_height = cell_height * kThumbnailShare;
    // At a scale of 1.25 this is 450 - 166.2 - 15 - 16.5, about 252 pixels. draw_row_at computes
    // its line width from the same parts, so the two formulas must change together.
    const float width = cell_width - thumbnail_height * kThumbnailAspect - kInnerMargin * scale_ -
                        (cell_height - thumbnail_height);
    auto measure = [this](const std::string& value) {
        return static_cast<float>(
            small_font_->Measure(value.data(), value.data() + value.size(), 0, nullptr, nullptr)
                .width);
    };
    while (!text.empty() && measure(text) > width) {
        // Drop the last character, both bytes of a double-byte one.
        std::size_t last = 0;
        // The start of the last character is found by walking from the front, because the second
        // byte of a double-byte character can have the value of a lead byte and a backward step
        // could split a pair. For one single-byte and one double-byte character the walk ends with
        // `last` at 1, and the cut leaves one byte.
        for (std::size_t i = 0; i < text.size();) {
            last = i;
            i += win::IsLeadByte932(static_cast<unsigned char>(text[i])) ? 2 : 1;
        }
        text.resize(last);
    }
    return text;
}

// Gathers what a row shows, including the thumbnail read from its file, so that drawing works from
// the record and does not read files for each frame. The record goes stale when the slot changes,
// until fill_page makes it again.
save_load_menu_t::row_t save_load_menu_t::make_row(int slot) const {
    row_t row;
    row.slot = slot;
    slot_entry_t entry;
    row.in_use = slot_entry(slot, entry);
    row.selectable = row_selectable_now(slot, entry);
    // Slot 0 is tested first and keeps the quick mark. A newest slot of -1 equals no row, so
    // without saves no row is marked as new.
    row.kind = slot == 0                                          ? kKindQuick
               : (slot == newest_normal_ || slot == newest_auto_) ? kKindNewest
                                                                  : kKindNormal;
    // The shown number is one above the slot: slot 0 reads "001" and slot 109 reads "110".
    char number[16];
    std::snprintf(number, sizeof number, "%03d", slot + 1);
    row.number = number;
    // The pictures "quick" and "new" mark their rows; their texts stand in
    // only when a picture is missing.
    if (row.kind == kKindQuick && !quick_picture_) row.label = "Quick";
    if (row.kind == kKindNewest && !new_picture_) row.label = "New";
    if (row.in_use) {
        row.caption = entry.header.caption;
        slot_thumbnail_picture_t picture;
        if (ReadSlotThumbnailPicture(slot, picture) == 0) {
            row.thumbnail = gpu::Ref<D3DTexture>(picture.texture);
            row.thumbnail_width = static_cast<float>(picture.width);
            row.thumbnail_height = static_cast<float>(picture.height);
            row.message = fit_message(PlainSlotText(picture.text));
        } else if (thumbnail_t thumbnail; ReadSlotThumbnail(slot, thumbnail) == 0) {
            // Without a device the text still shows.
            row.message = fit_message(PlainSlotText(thumbnail.text));
        }
        row.date = format_save_time(entry.file_time);
    } else {
        row.caption = "データ無し";
    }
    return row;
}

// The derived menu's own rule counts only while no operation runs. During a copy, move or delete
// it is passed as false, and row_selectable decides from the mode, the slot and whether it is in
// use.
bool save_load_menu_t::row_selectable_now(int slot, const slot_entry_t& entry) const {
    return row_selectable(operation_mode_, slot, entry.in_use != 0,
                          operation_mode_ == kOperationNone && selectable(slot, entry));
}

// Carries a record's state over to the widget's item. The flag governs what the widget reports as
// chosen, while draw_row greys the row from the record, so both must be brought up to date
// together.
void save_load_menu_t::style_item(menu2::CMenu2Item& item, const row_t& record) const {
    // Deciding on a row that cannot be chosen reports no cell.
    item.flags = record.selectable ? 0 : kNotSelectable;
    item.text = record.caption;
    item.SetColour(record.selectable ? kWhite : kGrey);
    item.Touch();
}

// With `remake` the records are built again, files included. Without it, existing records only
// have their selectability refreshed, which is enough when the operation mode changes; a slot
// without a record gets one in either case.
void save_load_menu_t::fill_page(menu2::CMenu2& widget, int page, bool remake) {
    for (int column = 0; column < kColumns; ++column)
        for (int r = 0; r < kRows; ++r) {
            const int slot = slot_of(page, {column, r});
            menu2::CMenu2Item* item = widget.CellAt(column, r);
            if (item == nullptr) continue;
            auto found = rows_.find(slot);
            if (remake || found == rows_.end()) {
                found = rows_.insert_or_assign(slot, make_row(slot)).first;
            } else {
                slot_entry_t entry;
                slot_entry(slot, entry);
                found->second.selectable = row_selectable_now(slot, entry);
            }
            style_item(*item, found->second);
        }
}

// Makes one page widget of ten slots. show_page calls this the first time a page is wanted and
// keeps the result, so later visits find the widget and its cursor again.
std::shared_ptr<menu2::CMenu2> save_load_menu_t::make_page(int page) {
    auto widget =
        std::make_shared<menu2::CMenu2>(grid_x_, grid_y_, menu2::kAuto, menu2::kAuto, nullptr);
    widget->SetFont(menu2::MakeFont(static_cast<std::int32_t>(font_size()), 1, false));
    // Wrapping is off because page_input gives the edges their own meaning: up and down lead to
    // the tabs, and left and right turn the page.
    widget->wrap_rows = false;
    widget->wrap_columns = false;
    const float cell_width = std::trunc(kCellWidth * scale_ + 0.5f);
    const float cell_height = std::trunc(kCellHeight * scale_ + 0.5f);
    widget->SetFixedCellSize(cell_width, cell_height);
    // The page shows its ten slots whole: no scrolling.
    widget->SetSize(kColumns * cell_width, kRows * cell_height);
    widget->bars_allowed = false;
    widget->buttons_allowed = false;
    dress(*widget, kColumns, kRows);
    widget->SetColumnCount(kColumns);
    for (int column = 0; column < kColumns; ++column) {
        widget->SetCurrentColumn(column);
        for (int r = 0; r < kRows; ++r) {
            const int slot = slot_of(page, {column, r});
            // The item's value is its slot number, by which draw_row and on_page_choice find the
            // record. Items start empty and unselectable; they must exist before fill_page, which
            // looks them up by cell.
            widget->AddItem(menu2::CMenu2Item(kNotSelectable, "", kGrey, any::CAny::Int64(slot)));
        }
    }
    fill_page(*widget, page, /*remake=*/true);
    widget->SetCurrentColumn(0);
    widget->MoveTo(grid_x_, grid_y_);
    widget->item_draw = [this](const menu2::CMenu2&, const menu2::CMenu2Item::SDrawParam& p) {
        draw_row(p);
    };
    widget->on_select = [this](menu2::CMenu2& self, bool decided, const menu2::GridT* at, bool) {
        on_page_choice(self, decided, at);
    };
    widget->input_filter = [this](menu2::CMenu2& self, std::int32_t code, bool repeat, bool, bool) {
        return page_input(self, code, repeat);
    };
    // The dragged row is drawn after the page's own rows so that it lies over them, and it is left
    // out of the mask pass.
    widget->after_draw = [this](const menu2::CMenu2& self, bool mask_pass) {
        if (!mask_pass) draw_dragged_row(self);
    };
    return widget;
}

void save_load_menu_t::dress(menu2::CMenu2& widget, int columns, int rows) const {
    // The frames keep the frame definition's border. The menus are laid out
    // for 18-pixel borders, which suit frame pictures whose edges are that
    // wide; over the sample frame's 8-pixel edges on 4-pixel insets such a
    // border reaches 14 pixels out, and the page frame covers the tab labels.
    auto frame =
        std::make_shared<frame_appearance_t>(columns, rows, is_save() ? kSaveLines : kLoadLines);
    widget.SetFrame(std::move(frame));
    widget.SetCursorAppearance(std::make_shared<cursor_appearance_t>());
}

// An item whose value is no integer, or whose slot has no record, is left blank.
void save_load_menu_t::draw_row(const menu2::CMenu2Item::SDrawParam& parameter) {
    const auto slot_value = item_integer(parameter.item->value);
    const row_t* record = slot_value ? row(static_cast<int>(*slot_value)) : nullptr;
    if (record == nullptr) return;
    draw_row_at(*record, parameter, /*dragged=*/false);
}

// Draws a record into any given cell, for a row in its place as well as for the copy that follows
// a drag. The dragged copy has no background and a half transparent thumbnail.
void save_load_menu_t::draw_row_at(const row_t& record,
                                   const menu2::CMenu2Item::SDrawParam& parameter, bool dragged) {
    const bool disabled = !record.selectable;
    if (const std::uint32_t background = dragged ? 0 : row_background(record.slot))
        fill_rect({parameter.x, parameter.y, parameter.x + parameter.width,
                   parameter.y + parameter.height},
                  background);
    // The thumbnail on the left, at 16:9 and 85 % of the row's height; a
    // row that cannot be chosen shows it faded, unless it is empty.
    const float thumbnail_height = parameter.height * kThumbnailShare;
    // A row 110 pixels high gives a thumbnail of 93.5 by about 166.2 pixels with a margin of 8.25.
    const float thumbnail_width = thumbnail_height * kThumbnailAspect;
    const float margin = (parameter.height - thumbnail_height) / 2;
    // The substitute picture is loaded when a row without a thumbnail is first drawn and is then
    // shared by such rows.
    if (!record.thumbnail && !thumbnail_empty_) thumbnail_empty_ = load_picture("thumbnail_empty");
    // 0x66 is 40 percent opacity. An empty row that cannot be chosen keeps its picture at full
    // strength, except during a drag, when it fades like the others.
    const std::uint32_t alpha = dragged                                         ? 0x80
                                : disabled && (record.in_use || drag_.dragging) ? 0x66
                                                                                : 0xFF;
    const menu2::rect_f thumbnail_area{parameter.x + margin, parameter.y + margin,
                                       parameter.x + margin + thumbnail_width,
                                       parameter.y + margin + thumbnail_height};
    if (record.thumbnail)
        draw_picture(record.thumbnail.Get(), thumbnail_area, alpha, record.thumbnail_width,
                     record.thumbnail_height);
    else
        draw_picture(thumbnail_empty_.Get(), thumbnail_area, alpha);

    const std::uint32_t outline = disabled ? 0xFF303030u : 0xFF000000u;
    // A disabled row has its texts in one grey, whatever colour the calls below ask for.
    auto colour = [disabled](std::uint32_t c) { return disabled ? 0xFF7F7F7Fu : c; };
    D3DFont* small = small_font_ != nullptr ? small_font_.get() : parameter.font;
    // The texts right of the thumbnail in three lines: number, label and
    // date; the caption; the thumbnail's text.
    menu2::CMenu2Item::SDrawParam line = parameter;
    line.x = thumbnail_area.right + margin;
    line.width = parameter.width - thumbnail_width - kInnerMargin * scale_ - 2 * margin;
    line.y = parameter.y + margin;
    line.height = parameter.height / 3;
    // The cell is taken by value, so `line` stays as it is for the next text. The width shrinks by
    // the same amount as the shift, which keeps the right edge in place.
    auto at = [](menu2::CMenu2Item::SDrawParam cell, float dx, float dy) {
        cell.x += dx;
        cell.y += dy;
        cell.width -= dx;
        return cell;
    };
    auto text = [&](const menu2::CMenu2Item::SDrawParam& cell, D3DFont* font, std::uint32_t c,
                    std::uint32_t line_colour, const std::string& value) {
        menu2::CMenu2Item::DrawText(cell, font, colour(c), line_colour, nullptr, value.c_str(), -1,
                                    /*alignment=*/0, nullptr);
    };
    // The lines are spaced by a third of the thumbnail's height, about 31 pixels for a thumbnail
    // of 93.5, so the text block lines up with the picture and not with the whole row.
    const float third = thumbnail_height / 3;
    // The quick and newest marks sit on the thumbnail's top left corner.
    D3DTexture* label = record.kind == kKindQuick    ? quick_picture_.Get()
                        : record.kind == kKindNewest ? new_picture_.Get()
                                                     : nullptr;
    // A normal row has neither mark nor label text, so the other branch draws an empty string for
    // it. For a marked row that branch shows "Quick" or "New" in place of the missing picture.
    if (label != nullptr && label->image_height != 0) {
        const float height = third * 0.8f;
        const float width = height * static_cast<float>(label->image_width) /
                            static_cast<float>(label->image_height);
        draw_picture(label,
                     {thumbnail_area.left, thumbnail_area.top, thumbnail_area.left + width,
                      thumbnail_area.top + height},
                     disabled ? 0x66 : 0xFF);
    } else {
        menu2::CMenu2Item::SDrawParam corner = parameter;
        corner.x = thumbnail_area.left + 2;
        corner.y = thumbnail_area.top + 2;
        text(corner, small, 0xFFFFFF80u, outline, record.label);
    }
    text(line, small, kWhite, outline, record.number);
    text(at(line, 50 * scale_, 0), small, 0xFFFFFF80u, 0, record.date);
    text(at(line, 0, third), parameter.font, 0xFFC0FFC0u, outline, record.caption);
    text(at(line, 0, 2 * third), small, kWhite, outline, record.message);
}

// Page -1 is accepted and ignored, as show_page passes it for the old page when the first page is
// shown.
void save_load_menu_t::set_tab_colour(int page, std::uint32_t colour) {
    if (page < 0 || page >= kTabCount) return;
    menu2::CMenu2Item* tab = widget().CellAt(page, 0);
    if (tab == nullptr) return;
    tab->colours[0] = tab->colours[1] = colour;
}

// Makes `page` the visible one and returns its widget. A page out of range or already shown
// changes nothing and returns the current widget, and callers lean on this to stop at the ends.
// The focus is not moved; a caller that wants it on the page raises the widget itself.
menu2::CMenu2* save_load_menu_t::show_page(int page) {
    if (page < 0 || page >= page_count_ || page == current_page_) return page_widget(current_page_);
    if (menu2::CMenu2* old = page_widget(current_page_)) old->SetVisible(false);
    set_tab_colour(current_page_, kWhite);
    current_page_ = page;
    // Only pages 0 to 9 are remembered, because switch_menu opens the other menu at this page and
    // the save menu has no automatic or interrupt page.
    if (page <= kLastNormalPage) last_normal_page_ = page;
    auto& slot = pages_[static_cast<std::size_t>(page)];
    if (slot == nullptr) slot = make_page(page);
    slot->SetVisible(true);
    set_tab_colour(page, kHighlight);
    return slot.get();
}

int save_load_menu_t::wrap_page(int page) const {
    // The remainder of a negative number is negative in C++, hence the added count: with 12 pages,
    // -1 gives 11 and 12 gives 0.
    return (page % page_count_ + page_count_) % page_count_;
}

// Turns the page and takes the cursor cell along, so the same position stays marked. `focus_tabs`
// moves the tabs' cursor to the new page; otherwise the page itself is raised.
void save_load_menu_t::turn_to(int page, bool focus_tabs) {
    menu2::CMenu2* old = page_widget(current_page_);
    const menu2::GridT cell = old != nullptr ? old->GetCursor() : menu2::GridT{};
    menu2::CMenu2* shown = show_page(page);
    if (shown == nullptr) return;
    // At an end of the pages show_page gives the old widget back, and its cursor needs no change.
    if (shown != old) shown->SetCursor(cell, true);
    if (focus_tabs) {
        widget().SetCursor({current_page_, 0}, false);
    } else {
        menu2::CWidgets::GetInstance().Raise(shown);
    }
}

// Handles the keys that mean the same on the tabs, the pages and the columns. A result of -1 means
// the key was used here; 0 leaves it to the widget's own handling.
std::int32_t save_load_menu_t::shared_input(std::int32_t code, bool repeat) {
    switch (code) {
        case menu2::kInputPageUp:
        case menu2::kInputShiftPageUp:
        case menu2::kInputWheelUp:
        case menu2::kInputPageDown:
        case menu2::kInputShiftPageDown:
        case menu2::kInputWheelDown: {
            const bool previous = code == menu2::kInputPageUp || code == menu2::kInputShiftPageUp ||
                                  code == menu2::kInputWheelUp;
            int page = current_page_ + (previous ? -1 : 1);
            // A fresh press wraps within the pages; a held one stops.
            const bool wraps =
                !repeat && code != menu2::kInputWheelUp && code != menu2::kInputWheelDown;
            // From page 11 of the load menu a fresh Page Down goes to page 0. A held key or the
            // wheel asks for page 12, which show_page ignores, so the menu stays where it is.
            if (wraps) page = wrap_page(page);
            turn_to(page, false);
            return -1;
        }
        case menu2::kInputHome:
        case menu2::kInputShiftHome:
            turn_to(0, false);
            return -1;
        case menu2::kInputEnd:
        case menu2::kInputShiftEnd:
            turn_to(kInterruptPage, false);
            return -1;
        case menu2::kInputPrevious:
        case menu2::kInputNext: {
            // Previous focuses the command column, next the operation column.
            menu2::CMenu2* target =
                code == menu2::kInputPrevious ? command_.get() : operation_.get();
            // If the wanted column does not exist, the other one takes the focus.
            if (target == nullptr)
                target = code == menu2::kInputPrevious ? operation_.get() : command_.get();
            if (target != nullptr) menu2::CWidgets::GetInstance().Raise(target);
            return -1;
        }
        default:
            return 0;
    }
}

// Previous and Next are taken out before shared_input, which would send them to a fixed column,
// even the one already focused. A null neighbour stands for the current page, so the focus can go
// round the columns and the page.
std::int32_t save_load_menu_t::column_input(std::int32_t code, bool repeat,
                                            menu2::CWidget* on_previous, menu2::CWidget* on_next) {
    if (code != menu2::kInputPrevious && code != menu2::kInputNext)
        return shared_input(code, repeat);
    menu2::CWidget* target = code == menu2::kInputPrevious ? on_previous : on_next;
    if (target == nullptr) target = page_widget(current_page_);
    if (target != nullptr) menu2::CWidgets::GetInstance().Raise(target);
    return -1;
}

// With the tabs focused, left and right turn pages and the focus stays on the tabs, while up and
// down enter the page.
std::int32_t save_load_menu_t::tab_input(std::int32_t code, bool repeat) {
    menu2::CMenu2* page = page_widget(current_page_);
    switch (code) {
        case menu2::kInputUp:
        case menu2::kInputDown:
            if (repeat || page == nullptr) return -1;
            // Up enters at the bottom row and Down at the top, as if the tabs joined both ends of
            // the page. The column stays as the page had it.
            page->SetCursor({page->GetCursor().column, code == menu2::kInputUp ? kRows - 1 : 0},
                            true);
            menu2::CWidgets::GetInstance().Raise(page);
            return -1;
        case menu2::kInputLeft:
        case menu2::kInputRight: {
            int target = current_page_ + (code == menu2::kInputLeft ? -1 : 1);
            // A fresh press goes round from the last tab to the first; a held key stops at the end
            // because show_page refuses the number.
            if (!repeat) target = wrap_page(target);
            turn_to(target, /*focus_tabs=*/true);
            return -1;
        }
        default:
            return shared_input(code, repeat);
    }
}

// Takes over cursor moves that would leave the page and returns 0 for those inside it, so the
// widget makes them itself.
std::int32_t save_load_menu_t::page_input(menu2::CMenu2& page, std::int32_t code, bool repeat) {
    const menu2::GridT at = page.GetCursor();
    switch (code) {
        case menu2::kInputUp:
        case menu2::kInputDown: {
            const bool edge = code == menu2::kInputUp ? at.row == 0 : at.row == kRows - 1;
            if (!edge) return 0;
            // A held key stops at the edge row, so scrolling through the slots does not run on
            // into the tabs; it takes a new press to go there.
            if (!repeat) {
                widget().SetCursor({current_page_, 0}, false);
                menu2::CWidgets::GetInstance().Raise(&widget());
            }
            return -1;
        }
        case menu2::kInputLeft:
        case menu2::kInputRight: {
            const bool left = code == menu2::kInputLeft;
            if (left ? at.column != 0 : at.column != kColumns - 1) return 0;
            int target = current_page_ + (left ? -1 : 1);
            if (target < 0 || target >= page_count_) {
                if (repeat) return -1;
                target = wrap_page(target);
            }
            menu2::CMenu2* shown = show_page(target);
            if (shown != nullptr) {
                // The cursor enters from the side it came from: Left at column 0 of page 3 lands
                // in the last column of page 2, in the same row. turn_to would have kept the
                // column.
                shown->SetCursor({left ? kColumns - 1 : 0, at.row}, true);
                menu2::CWidgets::GetInstance().Raise(shown);
                widget().SetCursor({current_page_, 0}, false);
            }
            return -1;
        }
        default:
            return shared_input(code, repeat);
    }
}

// Reads the keys directly once per frame. The index of the first eleven keys is also the page
// number, so their order must not change; the last index is Delete. With `act` false the latches
// follow the keys and nothing else happens.
void save_load_menu_t::frame_keys(bool act) {
    // "1" to "9", "0", then "-" (0xBD): pages 0 to 10; then Delete.
    static constexpr int kKeys[12] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0xBD, 0x2E};
    for (int k = 0; k < 12; ++k) {
        const bool down = menu_key_down(kKeys[k]);
        bool& latch = key_latches_[static_cast<std::size_t>(k)];
        if (!down || !act) {
            latch = down;
            continue;
        }
        // The latch lets a press act once: it is set at the first frame the key is down and
        // cleared at the first frame it is up.
        if (latch) continue;
        latch = true;
        if (kKeys[k] == 0x2E) {
            delete_key();
            continue;
        }
        if (!widget().IsVisible()) continue;
        menu2::CMenu2* old = page_widget(current_page_);
        const menu2::GridT cell = old != nullptr ? old->GetCursor() : menu2::GridT{};
        if (menu2::CMenu2* shown = show_page(k)) {
            shown->SetCursor(cell, true);
            menu2::CWidgets::GetInstance().Raise(shown);
            widget().SetCursor({current_page_, 0}, false);
        }
        play("se001");
    }
}

// Goes back one step rather than always closing. From choosing a copy's target, the first cancel
// returns to choosing its source, the second ends the operation, and the third passes -1 to
// decide, which closes the menu. During a drag it is refused.
void save_load_menu_t::cancel() {
    if (drag_.dragging) {
        play("se003");
        return;
    }
    play("se002");
    switch (operation_mode_) {
        case kOperationCopyFrom:
        case kOperationMoveFrom:
        case kOperationDelete:
            set_operation_mode(kOperationNone, false, -1);
            return;
        case kOperationCopyTo:
            set_operation_mode(kOperationCopyFrom, false, -1);
            return;
        case kOperationMoveTo:
            set_operation_mode(kOperationMoveFrom, false, -1);
            return;
        default:
            decide(-1);
    }
}

// A choice on the tabs shows that page and leaves the focus on the tabs. Without a decision it
// counts as a cancel.
void save_load_menu_t::on_choice(menu2::CMenu2&, bool decided, const menu2::GridT* cell, bool) {
    if (!decided) {
        cancel();
        return;
    }
    if (cell == nullptr || cell->column < 0 || cell->column >= kTabCount) {
        play("se003");
        return;
    }
    play("se001");
    turn_to(cell->column, /*focus_tabs=*/true);
}

void save_load_menu_t::on_page_choice(menu2::CMenu2& page, bool decided, const menu2::GridT* cell) {
    if (!decided) {
        cancel();
        return;
    }
    // The cell is null when the chosen row was not selectable, and such a choice ends in the
    // refusal sound below. The record is tested as well before anything acts on the slot.
    const menu2::CMenu2Item* item = cell != nullptr ? page.GetItem(*cell) : nullptr;
    const auto slot = item != nullptr ? item_integer(item->value) : std::nullopt;
    const row_t* record = slot ? row(static_cast<int>(*slot)) : nullptr;
    if (record == nullptr || !record->selectable) {
        play("se003");
        return;
    }
    // Without an operation the slot goes to the derived menu, which saves or loads it; otherwise
    // it is the source or target of the running operation.
    if (operation_mode_ == kOperationNone)
        decide(record->slot);
    else
        run_operation(record->slot, kNoReturnMode);
}

// Turns a choice in a side column into the item's integer value. An empty result means the cancel
// or the refusal sound has already been dealt with, so the caller simply returns.
std::optional<std::int64_t> save_load_menu_t::chosen_value(menu2::CMenu2& column, bool decided,
                                                           const menu2::GridT* cell) {
    if (!decided) {
        cancel();
        return std::nullopt;
    }
    const menu2::CMenu2Item* item = cell != nullptr ? column.GetItem(*cell) : nullptr;
    const auto value = item != nullptr ? item_integer(item->value) : std::nullopt;
    if (!value) play("se003");
    return value;
}

void save_load_menu_t::on_command(bool decided, const menu2::GridT* cell) {
    const auto value = chosen_value(*command_, decided, cell);
    if (!value) return;
    // Back is the same as a cancel, so during an operation it goes back one step and the menu
    // stays open.
    if (*value == kCommandBack) {
        cancel();
        return;
    }
    if (*value == mode_) {
        // The menu's own item ends an operation.
        if (operation_mode_ != kOperationNone) {
            play("se001");
            set_operation_mode(kOperationNone, false, -1);
        } else {
            play("se003");
        }
        return;
    }
    switch_menu();
}

// Replaces this menu by the opposite one, keeping the cursor cell and the last normal page. A load
// menu standing on the automatic page therefore opens the save menu at the normal page seen before
// it.
void save_load_menu_t::switch_menu() {
    const bool to_save = !is_save();
    // The flag is asked again here since it may have changed after the menu opened, and since
    // `option_` leaves the item selectable without it.
    if (!_GetSystemFlag(to_save ? kFlagSaveAllowed : kFlagLoadAllowed)) {
        ShowNotice(player(), to_save ? "セーブ禁止です。" : "ロード禁止です。", "お知らせ");
        play("se001");
        return;
    }
    // The host must outlive the gap between this menu and the next.
    const std::shared_ptr<toplevel_t> host = get_toplevel_host();
    menu2::CMenu2* page = page_widget(current_page_);
    const menu2::GridT cell = page != nullptr ? page->GetCursor() : menu2::GridT{};
    // Closing may release the last other owner of this menu, while its members are still read
    // below to make the next one. This reference keeps the object alive until the function
    // returns.
    const std::shared_ptr<toplevel_menu_t> keep = shared_from_this();
    close(false);
    std::shared_ptr<save_load_menu_t> next;
    if (to_save)
        next = std::make_shared<save_menu_t>(player(), retained_, option_, last_normal_page_,
                                             last_normal_page_);
    else
        next = std::make_shared<load_menu_t>(player(), retained_, option_, last_normal_page_,
                                             last_normal_page_);
    // The menu is built before it is pushed, so it has its pages and callbacks by the time it is
    // on the stack.
    next->build(&cell);
    push_toplevel_menu(next);
    play("se001");
}

// ---- the two menus ----

void save_menu_t::decide(int slot) {
    // A negative slot comes from cancel and closes the menu without saving.
    if (slot < 0) {
        close(false);
        return;
    }
    // The row stays highlighted while the save runs (and while its
    // overwrite question is open); the menu closes once the save succeeded.
    set_awaiting_save(slot);
    // The overwrite question can be answered after this menu is gone, so the callback holds a weak
    // pointer and does nothing when the menu no longer exists.
    const std::weak_ptr<toplevel_menu_t> self = weak_from_this();
    SaveAndNotify(slot, /*command=*/0, player(), /*ask=*/0, /*notice_threshold=*/0,
                  [self](int result) {
                      const std::shared_ptr<toplevel_menu_t> menu = self.lock();
                      if (menu == nullptr) return;
                      // This covers a failed save as well as the -1 of a declined question: the
                      // highlight goes and the menu stays open for another choice.
                      if (result != 0)
                          static_cast<save_menu_t&>(*menu).set_awaiting_save(-1);
                      else if (menu->player())
                          close_player_menus(false);
                      else
                          menu->close(false);
                  });
}

// Used slots are allowed too, since the overwrite question protects them. Automatic and interrupt
// slots cannot be chosen for saving.
bool save_menu_t::selectable(int slot, const slot_entry_t&) const {
    return slot >= 0 && slot < kNormalSlotEnd;
}

void load_menu_t::decide(int slot) {
    if (slot < 0) {
        close(false);
        return;
    }
    set_awaiting_load(slot);
    const std::weak_ptr<toplevel_menu_t> self = weak_from_this();
    // The same arguments act differently from a save: the load question is asked, but a notice
    // threshold of 0 shows no notice after a successful load, which needs a value above 0.
    LoadAndNotify(slot, /*command=*/0, player(), /*ask=*/0, /*notice_threshold=*/0,
                  [self](int result) {
                      // A success closes the player's menus without needing this one to exist. A
                      // failure or a declined question clears the highlight if the menu is still
                      // there.
                      if (result == 0) {
                          close_player_menus(true);
                      } else if (const std::shared_ptr<toplevel_menu_t> menu = self.lock()) {
                          static_cast<load_menu_t&>(*menu).set_awaiting_load(-1);
                      }
                  });
}

// An empty slot has nothing to load. Unlike saving, loading reaches up to the interrupt slot.
bool load_menu_t::selectable(int slot, const slot_entry_t& entry) const {
    return entry.in_use != 0 && slot >= 0 && slot <= kInterruptSlot;
}

// ---- queries of the system menu ----

bool is_save_load_menu_open() {
    return is_toplevel_menu_open<save_load_menu_t>();
}

// Opens a menu for the player with no page given: the -1 makes build choose the page of the newest
// save, and 0 is the normal page to fall back on when the menus are switched.
void open_slot_menu(bool save) {
    std::shared_ptr<save_load_menu_t> menu;
    if (save)
        menu = std::make_shared<save_menu_t>(/*player=*/true, /*retained=*/false, /*option=*/false,
                                             -1, 0);
    else
        menu = std::make_shared<load_menu_t>(/*player=*/true, /*retained=*/false,
                                             /*option=*/false, -1, 0);
    menu->build(nullptr);
    push_toplevel_menu(menu);
}

}  // namespace vessik
