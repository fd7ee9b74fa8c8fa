// Brings the camp back when a top-level menu (system menu, save or load
// menu, message box) closed over it: while it lives it keeps a listener
// registered with the top-level menus.
#pragma once

namespace vessik::camp {

class sysmenu_care_t {
public:
    sysmenu_care_t();
    ~sysmenu_care_t();
    sysmenu_care_t(const sysmenu_care_t&) = delete;
    sysmenu_care_t& operator=(const sysmenu_care_t&) = delete;

    // When the last top-level menu closed with nothing pending: the camp
    // process goes back on top and its newest live menu gets the focus
    // again; a still open "SystemMenu" is put above it.
    static void on_toplevel_menu(bool opened, bool pending, void* user_data, int);

    bool registered = false;
};

}  // namespace vessik::camp
