// The save and load menus: top-level menus in which the player picks a slot
// on pages of ten (2 columns of 5 rows). The save menu shows the ten normal
// pages; the load menu adds the automatic page "Auto" and the interrupt page
// "中断". A command column switches between the two menus in place (when the
// system flags allow it) or goes back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/d3d_texture.h"
#include "scenario/save_slot_file.h"
#include "scenario/toplevel_host.h"
#include "ui/appearance.h"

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
        texture_ptr_t thumbnail;                          // the slot's saved thumbnail, or null
        float thumbnail_width = 0, thumbnail_height = 0;  // its part to draw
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

    // The per-frame keys "1" to "0" and "-" (pages 0 to 10).
    void frame_keys();

private:
    void find_newest_slots();
    row_t make_row(int slot) const;
    // The thumbnail's text cut from its end until it fits the row.
    std::string fit_message(std::string text) const;
    std::shared_ptr<menu2::CMenu2> make_page(int page);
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
    void on_command(bool decided, const menu2::GridT* cell);
    void on_page_choice(menu2::CMenu2& page, bool decided, const menu2::GridT* cell);
    void cancel();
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
    std::vector<std::shared_ptr<menu2::CMenu2>> pages_;
    std::map<int, row_t> rows_;
    int newest_normal_ = -1;
    int newest_auto_ = -1;
    int current_page_;
    int last_normal_page_;
    std::array<bool, 11> key_latches_{};
    float grid_x_ = 0, grid_y_ = 0;
    std::shared_ptr<D3DFont> small_font_;
    // "thumbnail_empty" is loaded when a row first needs it.
    texture_ptr_t thumbnail_empty_;
    texture_ptr_t new_picture_, quick_picture_, title_picture_, bin_picture_;
    menu2::rect_f caption_area_;
    menu2::rect_f delete_area_;
    std::shared_ptr<D3DFont> prompt_font_;
    std::string prompt_;
    // A row dragged with the left button.
    struct drag_state_t {
        bool pressed = false;  // the page widget registered a press on a cell
        bool used = false;     // the press started a drag or moved too far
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
    load_menu_t(bool player, bool retained, int initial_page, int last_normal_page)
        : save_load_menu_t(player, retained, 0, false, initial_page, last_normal_page) {}
    void decide(int slot) override;
    // In-use slots 0 to 110.
    bool selectable(int slot, const slot_entry_t& entry) const override;
};

}  // namespace vessik
