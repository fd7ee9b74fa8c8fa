// The part of a message node that holds its widget menu.
#pragma once

#include <memory>

#include "ui/menu_widget.h"

namespace vessik::Interface {

class has_menu_t {
public:
    virtual ~has_menu_t() = default;
    // Null for a node that made no menu.
    widget::menu::menu_t* menu() const { return menu_.get(); }

protected:
    std::shared_ptr<widget::menu::menu_t> menu_;
};

}  // namespace vessik::Interface
