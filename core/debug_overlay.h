// The debug overlay of a scene: switchable overlay parts, typed on and off with
// the Applications key held ("debugdraw", then a part's key letter and
// "visible"), and the built-in text drawer (key 't') that darkens the bottom of
// the game area and shows lines of diagnostic text supplied by any code.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/seam.h"

namespace vessik::debugdraw {

// A switchable overlay part: shown exactly when the overlay is on and the
// part is wanted.
class node_t {
public:
    node_t() = default;
    node_t(const node_t&) = delete;
    node_t& operator=(const node_t&) = delete;
    virtual ~node_t() = default;
    virtual void on_show() {}
    virtual void on_hide() {}
    // Runs on_show or on_hide when the shown state changes.
    void bring_in_line(bool overlay_on);

    bool shown = false;
    bool wanted = true;
};

// A source of text lines: line(i) is the text of line i, null after the last.
class supplier_t {
public:
    supplier_t() = default;
    supplier_t(const supplier_t&) = delete;
    supplier_t& operator=(const supplier_t&) = delete;
    virtual ~supplier_t() = default;
    virtual const char* line(int index) = 0;
};

// A pre-transformed vertex with a colour.
struct quad_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
};

// What the text drawer needs of the graphics layer.
class renderer_i {
public:
    virtual ~renderer_i() = default;
    // A fan of two triangles, stage 0 unbound, format position | diffuse.
    virtual void draw_background(const quad_vertex_t (&quad)[4]) = 0;
    // Makes the font (default face, height 13, opaque green); false on failure.
    virtual bool make_font() = 0;
    virtual void draw_text(float x, float y, const char* text) = 0;
    virtual void release_font() = 0;
};
// Registers the renderer (null: nothing is drawn). It must outlive its use.
void set_renderer(renderer_i* renderer);

// What plays the overlay's confirmations ("se001", "se002"); the sound layer
// registers it once its device runs. Without one the overlay stays silent.
class sound_player_i {
public:
    virtual ~sound_player_i() = default;
    // Plays the system sound of that name.
    virtual void play(const char* name) = 0;
};
// Registers the player (it must outlive its registration; null: none).
void set_sound_player(sound_player_i* player);
const core::seam_base_t& sound_player_seam();

// The characters typed into the main window (the last 80); matches look at
// its end and empty it.
std::string& typed_text();
void type_character(char character);

inline constexpr int kApplicationsKey = 0x5D;
inline constexpr int kLineHeight = 14;

class text_draw_t : public node_t,
                    public draw::node_t,
                    public std::enable_shared_from_this<text_draw_t> {
public:
    explicit text_draw_t(draw::container_t& root);
    void add_supplier(const std::shared_ptr<supplier_t>& supplier);
    void on_show() override;
    void on_hide() override;
    void draw(draw::context_t& context) override;

    const std::vector<const char*>& lines() const { return lines_; }
    const quad_vertex_t (&background() const)[4] { return background_; }

private:
    draw::container_t& root_;
    std::vector<std::weak_ptr<supplier_t>> suppliers_;
    std::vector<const char*> lines_;
    std::vector<std::shared_ptr<supplier_t>> held_;
    bool font_ = false;
    quad_vertex_t background_[4];
};

class implement_t : public inputter::node_t {
public:
    explicit implement_t(draw::container_t& root);
    void input(const inputter::state_t& state) override;
    void register_node(char key, const std::shared_ptr<debugdraw::node_t>& node);

    std::shared_ptr<text_draw_t> text;
    std::map<char, std::weak_ptr<debugdraw::node_t>> nodes;
    bool on = false;
};

class debug_t {
public:
    // Makes the text drawer over root and registers the overlay's input.
    debug_t(draw::container_t& root, inputter::container_t& inputters);

    // A line shown while the caller keeps the handle.
    std::shared_ptr<void> raw_push(std::function<void(std::string&)> function);
    // The Applications key is held and the text drawer is shown.
    bool is_enabled() const;
    void add_supplier(const std::shared_ptr<supplier_t>& supplier) {
        impl->text->add_supplier(supplier);
    }

    std::shared_ptr<implement_t> impl;
};

void reset_debug_overlay_for_testing();

}  // namespace vessik::debugdraw
