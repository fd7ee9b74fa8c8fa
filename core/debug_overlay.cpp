/*
 * Keeps a buffer of typed characters, a set of overlay parts keyed by letter, and a drawer that
 * stacks lines of text over a darkened strip. While the Applications key is held,
 * implement_t::input compares the end of the buffer with the known words, and a match empties the
 * buffer and flips the overlay or one part. Each flip goes through bring_in_line, which for the
 * text drawer means joining or leaving the draw tree. Parts and suppliers are held weakly, so
 * their owners decide how long they last. The renderer, the sound player and the buffer are shared
 * by the whole process.
 */
#include "core/debug_overlay.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/input_device.h"
#include "core/shell.h"
#include "core/typed_word.h"

namespace vessik::debugdraw {

namespace {

renderer_i* current_renderer = nullptr;
core::seam_t<sound_player_i> sound_player_seam_{"debug overlay sound player"};

constexpr std::size_t kTypedLength = 80;
constexpr std::uint32_t kHalfBlack = 0x80000000u;

void play(const char* name) {
    if (sound_player_i* player = sound_player_seam_.get()) player->play(name);
}

// Case-insensitive match at the end of the typed text.
bool typed_ends_with(std::string_view word) {
    const std::string& typed = typed_text();
    // Without this check, typed.end() - word.size() would point before the start of the buffer.
    if (typed.size() < word.size()) return false;
    return std::equal(word.begin(), word.end(), typed.end() - word.size(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char can hold, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

class raw_supplier_t final : public supplier_t {
public:
    explicit raw_supplier_t(std::function<void(std::string&)> function)
        : function_(std::move(function)) {}
    const char* line(int index) override {
        if (index != 0) return nullptr;
        // The function may append, so the previous text has to go first. The pointer returned
        // below holds until the next call with index 0.
        text_.clear();
        function_(text_);
        return text_.c_str();
    }

private:
    std::function<void(std::string&)> function_;
    std::string text_;
};

}  // namespace

void set_renderer(renderer_i* renderer) {
    current_renderer = renderer;
}

void set_sound_player(sound_player_i* player) {
    sound_player_seam_.set(player);
}

const core::seam_base_t& sound_player_seam() {
    return sound_player_seam_;
}

std::string& typed_text() {
    static std::string text;
    return text;
}

bool typed_word(const char* word) {
    if (word == nullptr) {
        typed_text().clear();
        return false;
    }
    if (!typed_ends_with(word)) return false;
    // Emptying on a match makes one typing count once, even if input runs again with the key still
    // held.
    typed_text().clear();
    return true;
}

bool applications_key_held() {
    return (core::input_device().key_state(kApplicationsKey, false) & 0x80) != 0;
}

void type_character(char character) {
    std::string& text = typed_text();
    text.push_back(character);
    // Drops the oldest characters: the 81st typed pushes out the first.
    if (text.size() > kTypedLength) text.erase(0, text.size() - kTypedLength);
}

void node_t::bring_in_line(bool overlay_on) {
    const bool show = overlay_on && wanted;
    if (show == shown) return;
    // Stored before the hooks run, so a hook that reads shown sees the new state.
    shown = show;
    if (show) {
        on_show();
    } else {
        on_hide();
    }
}

text_draw_t::text_draw_t(draw::container_t& root) : root_(root) {
    const core::game_area_t area = core::shell().game_area();
    const float l = static_cast<float>(area.left) - 0.5f, r = static_cast<float>(area.right) - 0.5f;
    const float t = static_cast<float>(area.top) - 0.5f, b = static_cast<float>(area.bottom) - 0.5f;
    background_[0] = {l, t, 0.0f, 1.0f, kHalfBlack};
    background_[1] = {r, t, 0.0f, 1.0f, kHalfBlack};
    background_[2] = {r, b, 0.0f, 1.0f, kHalfBlack};
    background_[3] = {l, b, 0.0f, 1.0f, kHalfBlack};
}

void text_draw_t::add_supplier(const std::shared_ptr<supplier_t>& supplier) {
    if (!supplier) return;
    std::erase_if(suppliers_, [](const auto& weak) { return weak.expired(); });
    suppliers_.push_back(supplier);
}

void text_draw_t::on_show() {
    // shared_from_this needs an owning shared_ptr, so the drawer must be made with make_shared, as
    // implement_t does, and cannot add itself in its constructor.
    root_.add(shared_from_this());
}

void text_draw_t::on_hide() {
    root_.remove(this);
    lines_.clear();
    held_.clear();
    if (font_ && current_renderer != nullptr) current_renderer->release_font();
    font_ = false;
}

void text_draw_t::draw(draw::context_t&) {
    if (suppliers_.empty()) return;
    lines_.clear();
    // The suppliers stay alive until the next draw so that the texts stay
    // valid.
    std::vector<std::shared_ptr<supplier_t>>& live = held_;
    // Must come before the locks below. A supplier whose caller has dropped its handle may live on
    // only through this list; clearing it lets that supplier die, so lock() fails and its lines
    // vanish. Locking first would keep it alive for good.
    live.clear();
    for (const auto& weak : suppliers_) {
        auto supplier = weak.lock();
        if (!supplier) continue;
        for (int index = 0;; ++index) {
            const char* text = supplier->line(index);
            if (text == nullptr) break;
            // An empty text takes up no row but does not end the supplier's lines; only null does.
            if (*text != '\0') lines_.push_back(text);
        }
        live.push_back(std::move(supplier));
    }
    if (lines_.empty()) return;
    const core::game_area_t area = core::shell().game_area();
    const float bottom = static_cast<float>(area.bottom);
    // The strip grows upwards with the line count: with bottom 720 and three lines, top is 720 -
    // 42 - 0.5 = 677.5. The texts then start at y 706, 692 and 678, the first line lowest.
    const float top = bottom - static_cast<float>(kLineHeight * lines_.size()) - 0.5f;
    background_[0].y = top;
    background_[1].y = top;
    if (current_renderer == nullptr) return;
    current_renderer->draw_background(background_);
    // Made on the first draw that needs it and tried again on each later draw until it succeeds;
    // meanwhile the strip shows without text.
    if (!font_) font_ = current_renderer->make_font();
    if (!font_) return;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        current_renderer->draw_text(static_cast<float>(area.left + 1),
                                    bottom - static_cast<float>(kLineHeight * (k + 1)), lines_[k]);
    }
}

implement_t::implement_t(draw::container_t& root) : text(std::make_shared<text_draw_t>(root)) {
    priority = static_cast<int>(0x80000001u);
}

void implement_t::register_node(char key, const std::shared_ptr<debugdraw::node_t>& node) {
    std::erase_if(nodes, [](const auto& entry) { return entry.second.expired(); });
    nodes[key] = node;
    // A part registered while the overlay is already on is shown at once. The node must not be
    // null.
    node->bring_in_line(on);
}

void implement_t::input(const inputter::state_t& state) {
    if (!state.accept_input || !applications_key_held()) return;
    if (typed_word("debugdraw")) {
        on = !on;
        for (auto& [key, weak] : nodes)
            if (auto node = weak.lock()) node->bring_in_line(on);
        play(on ? "se001" : "se002");
        return;
    }
    if (!on || !typed_ends_with("visible")) return;
    for (auto& [key, weak] : nodes) {
        auto node = weak.lock();
        // With key 't' the word is "tvisible". The first living part that matches empties the
        // buffer and ends the search.
        if (!node || !typed_word((std::string(1, key) + "visible").c_str())) continue;
        node->wanted = !node->wanted;
        play(node->wanted ? "se001" : "se002");
        node->bring_in_line(on);
        return;
    }
    // No living part has that letter, so the text is dropped rather than compared again on the
    // next input.
    typed_text().clear();
}

debug_t::debug_t(draw::container_t& root, inputter::container_t& inputters)
    : impl(std::make_shared<implement_t>(root)) {
    impl->register_node('t', impl->text);
    inputters.add(impl);
}

std::shared_ptr<void> debug_t::raw_push(std::function<void(std::string&)> function) {
    if (!function) return std::make_shared<int>(0);
    auto supplier = std::make_shared<raw_supplier_t>(std::move(function));
    // The drawer keeps only a weak reference, so the returned handle controls the line. After the
    // handle is dropped, the function object may still exist until the next draw or hide, and so
    // may whatever it captured.
    impl->text->add_supplier(supplier);
    return supplier;
}

bool debug_t::is_enabled() const {
    if (!applications_key_held()) return false;
    const auto it = impl->nodes.find('t');
    if (it == impl->nodes.end()) return false;
    const auto node = it->second.lock();
    return node && node->shown;
}

void reset_debug_overlay_for_testing() {
    current_renderer = nullptr;
    sound_player_seam_.set(nullptr);
    typed_text().clear();
}

}  // namespace vessik::debugdraw
