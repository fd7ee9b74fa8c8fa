// A play script: the inputs of one play of the game, each at the frame it is
// sent at, with marks for what the play checks on the way. The program runs
// on a fixed frame clock (each frame advances the game's clock by
// kPlayFrameSeconds, however long the machine takes to make it), so a play
// of the seeded floors and battles reaches the same state on any machine.
//
// Format: one command a line; blank lines and text from '#' to the end of
// a line are comments. A line starts with its frame number (0 is the first
// frame after start-up), rising or equal from line to line. Inputs are sent
// before their frame runs; marks are checked after it.
//
//   FRAME key NAME down|up   a key pressed or released (Up, Down, Left,
//                            Right, Enter, Escape, Space, Tab, Backspace,
//                            A-Z, 0-9, F1-F12, Apps: the Menu key)
//   FRAME text WORD          WORD typed as text (the window's text input)
//   FRAME tap NAME           the key pressed at FRAME, released at FRAME + 1
//   FRAME move X Y           the pointer to (X, Y) of the 1280 x 720 screen
//   FRAME click X Y          the pointer to (X, Y), the left button pressed
//                            at FRAME and released at FRAME + 1
//   FRAME button left|right down|up   a mouse button pressed or released
//   FRAME wheel STEPS        the wheel turned STEPS notches (+ away from you)
//   FRAME pad NAME down|up   a pad button pressed or released (A, B, X, Y,
//                            Back, Start, LB, RB: the shoulders, LS, RS: the
//                            sticks pressed in; Up, Down, Left, Right: the
//                            D-pad)
//   FRAME stick X Y          the left stick held at (X, Y), each -32767 to
//                            32767, +Y up; "stick 0 0" lets it go
//   FRAME shot NAME          the screen compared with NAME.png beside the
//                            script
//   FRAME log TEXT           the log holds TEXT (the rest of the line) by then
//   FRAME end                the play ends after this frame
//
// A script with a pad or stick line plays with one pad attached (the first
// XInput pad, which the program chooses by itself); others with none.
//
// A script ends with exactly one "end", its last command. After it the
// play is checked: the title is shown, the log has no line with "error" and
// none with "File not found.", and each file the play left in the game's
// save folder equals the one stored beside the script as
// "<script name>.<file name>" (and each stored one was written). The run
// keeps what it saw in test_output/ (pictures and saved files) for storing
// when a play changes on purpose.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/keyboard_layout.h"

namespace solvenk::testing {

// The game's clock step per frame: thirty frames a second.
inline constexpr double kPlayFrameSeconds = 1.0 / 30;

enum class play_kind_t { kKey, kText, kMove, kButton, kWheel, kPad, kStick, kShot, kLog, kEnd };

struct play_key_t {
    std::uint16_t make_code = 0;
    bool extended = false;  // sent with the E0 prefix
    std::uint16_t virtual_key = 0;
};

struct play_command_t {
    int frame = 0;
    play_kind_t kind = play_kind_t::kEnd;
    bool down = false;  // key, button and pad: pressed (else released)
    play_key_t key;
    // Mouse: 0 left, 1 right. Pad: the button's place in the window
    // system's controller record (PlayPadButton).
    int button = 0;
    int x = 0, y = 0;  // the pointer; the stick (+y up)
    int wheel = 0;
    std::string text;  // the typed word, the shot's name, the log's text
    int line = 0;      // the script's line, for messages
};

struct play_script_t {
    std::vector<play_command_t> commands;  // in frame order
    int end_frame = 0;

    // Whether the play uses a pad.
    bool UsesPad() const {
        return std::any_of(commands.begin(), commands.end(), [](const play_command_t& command) {
            return command.kind == play_kind_t::kPad || command.kind == play_kind_t::kStick;
        });
    }
};

// The key named `name`, or none for a name the format does not know.
inline std::optional<play_key_t> PlayKey(const std::string& name) {
    struct named_t {
        const char* name;
        std::uint16_t make_code;
        bool extended;
    };
    static const named_t kNamed[] = {
        {"Up", 0x48, true},     {"Down", 0x50, true},   {"Left", 0x4B, true},
        {"Right", 0x4D, true},  {"Enter", 0x1C, false}, {"Escape", 0x01, false},
        {"Space", 0x39, false}, {"Tab", 0x0F, false},   {"Backspace", 0x0E, false},
        {"Apps", 0x5D, true},
    };
    std::optional<play_key_t> key;
    const auto make = [&](std::uint16_t code, bool extended) {
        key = play_key_t{code, extended,
                         static_cast<std::uint16_t>(input::VirtualKeyFromScanCode(code, extended))};
    };
    for (const named_t& named : kNamed)
        if (name == named.name) make(named.make_code, named.extended);
    // Letters and digits by their rows of the keyboard.
    static const std::pair<const char*, std::uint16_t> kRows[] = {
        {"1234567890", 0x02}, {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
    if (name.size() == 1)
        for (const auto& [row, first] : kRows)
            for (std::size_t i = 0; row[i] != '\0'; ++i)
                if (row[i] == name[0]) make(static_cast<std::uint16_t>(first + i), false);
    if (name.size() >= 2 && name[0] == 'F') {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 10 && std::to_string(number) == name.substr(1))
            make(static_cast<std::uint16_t>(0x3B + number - 1), false);
        else if (name == "F11" || name == "F12")
            make(static_cast<std::uint16_t>(name == "F11" ? 0x57 : 0x58), false);
    }
    return key;
}

// The pad button named `name` as its place in the window system's
// controller record (input::ControllerRecord), or none for a name the
// format does not know.
inline std::optional<int> PlayPadButton(const std::string& name) {
    // In the record's order; the guide button has no name.
    static const char* const kNames[] = {"A",  "B",  "X",  "Y",  "Back", "",     "Start", "LS",
                                         "RS", "LB", "RB", "Up", "Down", "Left", "Right"};
    for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
        if (!name.empty() && name == kNames[i]) return i;
    return std::nullopt;
}

// Reads a script; on a fault, `error` names the line and what is wrong and
// the result is empty.
inline std::optional<play_script_t> ParsePlayScript(std::istream& in, std::string& error) {
    play_script_t script;
    bool ended = false;
    int last_frame = 0;
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string text = raw.substr(0, raw.find('#'));
        std::istringstream words(text);
        const auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(line) + ": " + what + ": " + raw;
            return std::nullopt;
        };
        std::string frame_word;
        if (!(words >> frame_word)) continue;
        if (ended) return fail("a command after \"end\"");
        char* stop = nullptr;
        const long frame = std::strtol(frame_word.c_str(), &stop, 10);
        if (*stop != '\0' || frame < 0 || frame > 1'000'000) return fail("not a frame number");
        if (frame < last_frame) return fail("a frame before the previous line's");
        last_frame = static_cast<int>(frame);
        play_command_t command;
        command.frame = static_cast<int>(frame);
        command.line = line;
        std::string verb;
        if (!(words >> verb)) return fail("no command");
        std::string word;
        const auto state = [&]() -> std::optional<bool> {
            if (!(words >> word) || (word != "down" && word != "up")) return std::nullopt;
            return word == "down";
        };
        const auto point = [&] {
            return static_cast<bool>(words >> command.x >> command.y) && command.x >= 0 &&
                   command.y >= 0 && command.x < 1280 && command.y < 720;
        };
        // Pressed at the frame and released at the next.
        const auto pressed_and_released = [&] {
            command.down = true;
            script.commands.push_back(command);
            command.down = false;
            command.frame += 1;
        };
        if (verb == "key" || verb == "tap") {
            std::optional<play_key_t> key;
            if (!(words >> word) || !(key = PlayKey(word))) return fail("an unknown key");
            command.kind = play_kind_t::kKey;
            command.key = *key;
            if (verb == "tap") {
                pressed_and_released();
            } else {
                const std::optional<bool> down = state();
                if (!down) return fail("neither down nor up");
                command.down = *down;
            }
        } else if (verb == "text") {
            if (!(words >> command.text)) return fail("no word to type");
            command.kind = play_kind_t::kText;
        } else if (verb == "move" || verb == "click") {
            if (!point()) return fail("not a point of the screen");
            command.kind = play_kind_t::kMove;
            if (verb == "click") {
                script.commands.push_back(command);
                command.kind = play_kind_t::kButton;
                pressed_and_released();
            }
        } else if (verb == "button") {
            if (!(words >> word) || (word != "left" && word != "right"))
                return fail("neither left nor right");
            command.kind = play_kind_t::kButton;
            command.button = word == "left" ? 0 : 1;
            const std::optional<bool> down = state();
            if (!down) return fail("neither down nor up");
            command.down = *down;
        } else if (verb == "wheel") {
            if (!(words >> command.wheel) || command.wheel == 0 || std::abs(command.wheel) > 100)
                return fail("not a number of notches");
            command.kind = play_kind_t::kWheel;
        } else if (verb == "pad") {
            std::optional<int> button;
            if (!(words >> word) || !(button = PlayPadButton(word)))
                return fail("an unknown pad button");
            command.kind = play_kind_t::kPad;
            command.button = *button;
            const std::optional<bool> down = state();
            if (!down) return fail("neither down nor up");
            command.down = *down;
        } else if (verb == "stick") {
            constexpr int kReach = 32767;
            if (!(words >> command.x >> command.y) || std::abs(command.x) > kReach ||
                std::abs(command.y) > kReach)
                return fail("not a place of the stick");
            command.kind = play_kind_t::kStick;
        } else if (verb == "shot") {
            if (!(words >> command.text) || command.text.find_first_of("/\\.") != std::string::npos)
                return fail("no picture name (letters, digits, _ and -)");
            command.kind = play_kind_t::kShot;
        } else if (verb == "log") {
            std::getline(words >> std::ws, command.text);
            while (!command.text.empty() && command.text.back() == ' ') command.text.pop_back();
            if (command.text.empty()) return fail("no text to look for");
            command.kind = play_kind_t::kLog;
        } else if (verb == "end") {
            command.kind = play_kind_t::kEnd;
            script.end_frame = command.frame;
            ended = true;
        } else {
            return fail("an unknown command");
        }
        if (words >> word) return fail("more words than the command takes");
        script.commands.push_back(command);
    }
    if (!ended) {
        error = "no \"end\" line";
        return std::nullopt;
    }
    // A release that a tap or click puts after "end" would never be sent.
    for (const play_command_t& command : script.commands)
        if (command.frame > script.end_frame) {
            error = "line " + std::to_string(command.line) + ": released after \"end\"";
            return std::nullopt;
        }
    // A tap's or click's release goes among the next frame's lines, which
    // keep their own order.
    std::stable_sort(
        script.commands.begin(), script.commands.end(),
        [](const play_command_t& a, const play_command_t& b) { return a.frame < b.frame; });
    return script;
}

}  // namespace solvenk::testing
