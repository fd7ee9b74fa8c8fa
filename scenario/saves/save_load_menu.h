// The save and load menus: top-level menus in which the player picks a slot
// on pages of ten (2 columns of 5 rows). The save menu shows the ten normal
// pages; the load menu adds the automatic page "Auto" and the interrupt page
// "中断". A command column switches between the two menus in place (when the
// system flags allow it) or goes back; an operation column copies, moves and
// deletes slots, as do the Delete key and dragging a row onto another row or
// onto the bin (slot_dragging.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/device/d3d_texture.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_dragging.h"
#include "ui/appearance.h"
#include "ui/bar_appearances.h"

namespace vessik {

class save_load_menu_t : public toplevel_menu_t {
public:
    static constexpr int kTabCount = 12;
    static constexpr int kColumns = 2;
    static constexpr int kRows = 5;
    static constexpr int kAutoPage = 10;
    static constexpr int kInterruptPage = 11;

    // Row kinds.
    static constexpr std::uint16_t kKindNormal = 1;
    static constexpr std::uint16_t kKindQuick = 4;
    static constexpr std::uint16_t kKindNewest = 5;

    // Item colours: plain, and lit (the current page's tab, the menu's own
    // command, the current operation; a lit column item draws highlighted).
    static constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr std::uint32_t kHighlight = 0xFF7FF4FFu;

    struct row_t {
        bool in_use = false;
        bool selectable = false;
        std::uint16_t kind = kKindNormal;
        int slot = 0;
        std::string number;   // "%03d" of slot + 1
        std::string label;    // "Quick", "New" or empty
        std::string caption;  // the slot's caption or "データ無し"
        std::string message;  // the thumbnail's text
        std::string date;
        gpu::Ref<D3DTexture> thumbnail;                   // the slot's saved thumbnail, or null
        float thumbnail_width = 0, thumbnail_height = 0;  // its part to draw
    };

    // The frame of the page tabs and of the pages: the standard frame, then
    // a line under each row and one between neighbouring columns.
    class frame_appearance_t : public menu2::CStandardFrameAppearance {
    public:
        frame_appearance_t(int columns, int rows, std::uint32_t line_colour);
        void Rebuild() override;
        void Draw(menu2::DrawParameter& parameter) override;
        // The lines' end points in frame coordinates, two per line.
        const std::vector<widget::colour_vertex_t>& lines() const { return lines_; }

    private:
        int columns_, rows_;
        std::uint32_t line_colour_;
        std::vector<widget::colour_vertex_t> lines_;
    };

    // The standard cursor with its corners on pixel centres wherever the
    // cell lies, so that its edges stay sharp at fractional positions.
    class cursor_appearance_t : public menu2::CStandardCursorAppearance {
    protected:
        void PlaceCorners(std::array<widget::colour_vertex_t, 4>& corners) const override;
    };

    // mode 1 save, 0 load; initial page -1 (or 12 and above) chooses the
    // page of the newest slot.
    save_load_menu_t(bool player, bool retained, int mode, bool option, int initial_page,
                     int last_normal_page);
    ~save_load_menu_t() override;

    // Builds the widgets and shows the first page; cell (may be null) is the
    // page cursor to start on.
    void build(const menu2::GridT* cell);
    // The page-tab widget's choice.
    void on_choice(menu2::CMenu2& widget, bool decided, const menu2::GridT* cell,
                   bool flag) override;
    // Saves or loads the slot; below 0 closes the menu.
    virtual void decide(int slot) = 0;
    // The slot-table entry of slots 0 to 110 (cleared for others); its
    // in-use byte.
    bool slot_entry(int slot, slot_entry_t& out) const;
    virtual bool selectable(int slot, const slot_entry_t& entry) const = 0;

    // Shows page p when it is below the page count and not current; the
    // current page's widget either way.
    menu2::CMenu2* show_page(int page);

    bool is_save() const { return mode_ == 1; }
    int page_count() const { return page_count_; }
    int current_page() const { return current_page_; }
    int newest_normal_slot() const { return newest_normal_; }
    int newest_auto_slot() const { return newest_auto_; }
    bool switch_allowed() const { return switch_allowed_; }
    menu2::CMenu2* page_widget(int page) const;
    menu2::CMenu2& command_widget() { return *command_; }
    const row_t* row(int slot) const;
    // The "bin" picture's rectangle on the screen; empty without it.
    const menu2::rect_f& delete_area() const { return delete_area_; }
    // Whether the pictures "new" and "quick" were found.
    bool has_label_pictures() const { return new_picture_ != nullptr && quick_picture_ != nullptr; }

    // The per-frame keys "1" to "0" and "-" (pages 0 to 10), and Delete,
    // each acting once when newly pressed; without `act` (a newer menu
    // is open) they only follow the keys' state.
    void frame_keys(bool act);

    // Copy, move and delete (operation modes of scenario/saves/slot_dragging.h).
    int operation_mode() const { return operation_mode_; }
    int operation_source() const { return operation_source_; }
    // The row highlighted while its save, or its delete or overwrite
    // question, is open; the row highlighted while its load runs.
    int awaiting_save() const { return awaiting_save_; }
    int awaiting_load() const { return awaiting_load_; }
    const std::string& prompt() const { return prompt_; }
    menu2::CMenu2& operation_widget() { return *operation_; }
    bool dragging() const { return drag_.dragging; }
    // Only when the mode differs, refresh is set or a slot (not -1) is
    // given: stores the mode with the slot as the operation source, clears
    // the highlights, sets the prompt and the operation items' colours,
    // restyles the rows (refresh: reads the slots again); true then.
    bool set_operation_mode(int mode, bool refresh, int slot);
    // Runs the current mode's operation on a slot; return_mode is the mode
    // to go back to afterwards, kNoReturnMode for the mode's own.
    void run_operation(int slot, int return_mode);
    // The Delete key, pressed afresh.
    void delete_key();
    // One frame of the left mouse button.
    struct pointer_t {
        bool down = false;
        float x = 0, y = 0;  // client pixels
        bool shift = false, control = false;
        // The press that the current page registered on a cell, if any.
        bool pressed_on_cell = false;
        menu2::GridT pressed_cell;
    };
    void drag_step(const pointer_t& pointer);

protected:
    void set_awaiting_save(int slot) { awaiting_save_ = slot; }
    void set_awaiting_load(int slot) { awaiting_load_ = slot; }

private:
    void find_newest_slots();
    row_t make_row(int slot) const;
    // The thumbnail's text cut from its end until it fits the row.
    std::string fit_message(std::string text) const;
    std::shared_ptr<menu2::CMenu2> make_page(int page);
    // Gives a tab strip or a page its frame and cursor.
    void dress(menu2::CMenu2& widget, int columns, int rows) const;
    void load_pictures();
    void make_caption(float grid_width);
    void draw_caption();
    void draw_row(const menu2::CMenu2Item::SDrawParam& parameter);
    void draw_row_at(const row_t& record, const menu2::CMenu2Item::SDrawParam& cell, bool dragged);
    void set_tab_colour(int page, std::uint32_t colour);
    // Shows a page keeping the old page's cursor cell and focuses it.
    void turn_to(int page, bool focus_tabs);
    // Input shared by every widget: paging and focus changes.
    std::int32_t shared_input(std::int32_t code, bool repeat);
    std::int32_t page_input(menu2::CMenu2& page, std::int32_t code, bool repeat);
    std::int32_t tab_input(std::int32_t code, bool repeat);
    // A column's input: previous and next focus the given widgets (the
    // current page when null); other codes page as every widget does.
    std::int32_t column_input(std::int32_t code, bool repeat, menu2::CWidget* on_previous,
                              menu2::CWidget* on_next);
    void on_command(bool decided, const menu2::GridT* cell);
    void on_page_choice(menu2::CMenu2& page, bool decided, const menu2::GridT* cell);
    void cancel();
    void make_operation_column();
    void on_operation(bool decided, const menu2::GridT* cell);
    void colour_operation_items();
    // Whether a row may be chosen now.
    bool row_selectable_now(int slot, const slot_entry_t& entry) const;
    // The page's items from the row table (rows made when missing).
    void fill_page(menu2::CMenu2& widget, int page, bool remake);
    void style_item(menu2::CMenu2Item& item, const row_t& record) const;
    std::shared_ptr<save_load_menu_t> self();
    void delete_answer(int slot, int return_mode, int answer);
    void copy_answer(int slot, int source, int return_mode, int answer);
    void move_step(int slot, int source, int return_mode);
    // After a copy or a move: the mode to return to, else the source-choosing
    // mode on success or the destination-choosing one with the source kept.
    void end_transfer(bool done, int source, int return_mode, int from_mode, int to_mode);
    // The chosen item's value; none after a cancel (handled here) or for a
    // choice without one (refused here).
    std::optional<std::int64_t> chosen_value(menu2::CMenu2& column, bool decided,
                                             const menu2::GridT* cell);
    void start_drag(const pointer_t& pointer);
    void drop(const pointer_t& pointer);
    pointer_t sample_pointer();
    void fill_rect(const menu2::rect_f& area, std::uint32_t colour) const;
    void draw_dragged_row(const menu2::CMenu2& page);
    void draw_tab(const menu2::CMenu2Item::SDrawParam& cell);
    // A command or operation item; a lit one (highlight colour) in black on
    // the lit background.
    void draw_column_item(const menu2::CMenu2Item::SDrawParam& parameter) const;
    // The item's text in black over `background`; the default drawing when
    // `background` is 0.
    void draw_lit_item(const menu2::CMenu2Item::SDrawParam& parameter,
                       std::uint32_t background) const;
    // The background of a highlighted row; 0 for none.
    std::uint32_t row_background(int slot) const;
    void switch_menu();
    int wrap_page(int page) const;

    int mode_;
    bool retained_;
    int page_count_;
    bool option_;
    bool switch_allowed_;
    float scale_;
    std::shared_ptr<menu2::CMenu2> caption_;
    std::shared_ptr<menu2::CMenu2> command_;
    std::shared_ptr<menu2::CMenu2> operation_;
    std::vector<std::shared_ptr<menu2::CMenu2>> pages_;
    std::map<int, row_t> rows_;
    int newest_normal_ = -1;
    int newest_auto_ = -1;
    int current_page_;
    int last_normal_page_;
    std::array<bool, 12> key_latches_{};  // "1" to "0", "-", Delete
    float grid_x_ = 0, grid_y_ = 0;
    std::shared_ptr<D3DFont> small_font_;
    // "thumbnail_empty" is loaded when a row first needs it.
    gpu::Ref<D3DTexture> thumbnail_empty_;
    gpu::Ref<D3DTexture> new_picture_, quick_picture_, title_picture_, bin_picture_;
    menu2::rect_f caption_area_;
    menu2::rect_f delete_area_;
    std::shared_ptr<D3DFont> prompt_font_;
    std::string prompt_;
    // A row dragged with the left button.
    struct drag_state_t {
        bool pressed = false;  // a press of the page on a cell is followed
        bool used = false;     // that press started a drag (or could not)
        bool dragging = false;
        float press_x = 0, press_y = 0;
        menu2::GridT press_cell;
        int slot = -1;
        int operation = 0;  // 4 copy, 5 move
        int return_mode = 0;
        float offset_x = 0, offset_y = 0;
        bool over_delete_area = false;
    };
    drag_state_t drag_;
    float pointer_x_ = 0, pointer_y_ = 0;  // the last pointer sample
    int operation_mode_ = 0;
    int operation_source_ = -1;
    int awaiting_save_ = -1;
    int awaiting_load_ = -1;
};

class save_menu_t final : public save_load_menu_t {
public:
    save_menu_t(bool player, bool retained, bool option, int initial_page, int last_normal_page)
        : save_load_menu_t(player, retained, 1, option, initial_page, last_normal_page) {}
    void decide(int slot) override;
    // Slots below 100.
    bool selectable(int slot, const slot_entry_t& entry) const override;
};

class load_menu_t final : public save_load_menu_t {
public:
    load_menu_t(bool player, bool retained, bool option, int initial_page, int last_normal_page)
        : save_load_menu_t(player, retained, 0, option, initial_page, last_normal_page) {}
    void decide(int slot) override;
    // In-use slots 0 to 110.
    bool selectable(int slot, const slot_entry_t& entry) const override;
};

}  // namespace vessik
