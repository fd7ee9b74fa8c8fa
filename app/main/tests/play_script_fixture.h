// Plays a play script (see play_script.h) into the program run in-process:
// each frame's inputs go through the main window's message queue
// (play_input.h), the queue is handled as the message loop handles it, and
// the frame runs at its fixed clock time. After the play: the program is on
// the title, its log has no error line and no missing file, and the pictures
// at the marked frames match the ones stored beside the script.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/main/tests/effect_test_run.h"
#include "app/main/tests/fixed_random_seeds.h"
#include "app/main/tests/play_clocks.h"
#include "app/main/tests/play_input.h"
#include "app/main/tests/play_script.h"
#include "app/main/tests/program_run_fixture.h"
#include "app/main/tests/test_output_files.h"
#include "app/pad_settings.h"
#include "data/save/game_data_reset.h"
#include "platform/gpu/image.h"
#include "platform/input/pads.h"
#include "platform/win/message_queue.h"
#include "scenario/title/title_screen.h"
#include "tests/support/build_paths.h"

namespace solvenk::testing {

// A stored picture and a shown one match when at most this share of their
// pixels differ clearly: the title's and the camp's drifting sparkles are
// placed at random each run (about 3% of the screen), and a software renderer
// of another version may round edges and blends differently; another screen
// differs in far more.
inline constexpr double kPlayPictureTolerance = 0.06;

// Reads a picture file as 0xAARRGGBB pixels; empty when it cannot be read.
inline app::captured_picture_t ReadPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    app::captured_picture_t picture;
    gpu::DecodedImage image;
    if (bytes.empty() || gpu::Failed(gpu::DecodeImage(
                             bytes.data(), static_cast<std::uint32_t>(bytes.size()), &image)))
        return picture;
    picture.width = static_cast<int>(image.info.width);
    picture.height = static_cast<int>(image.info.height);
    picture.pixels = image.Argb(0, 0);
    return picture;
}

// The log's lines that tell of a fault: a missing file, or "error" in any
// letter case.
inline std::vector<std::string> FaultLines(const std::string& log) {
    std::vector<std::string> faults;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (line.find("File not found.") != std::string::npos ||
            lower.find("error") != std::string::npos)
            faults.push_back(line);
    }
    return faults;
}

class PlayScriptTest : public ProgramRunTest {
protected:
    PlayScriptTest() { PlayClocks::Set(kPlayStart); }
    ~PlayScriptTest() override { app::set_pad_devices_for_testing(nullptr); }

    // Plays the script at `relative` (from the checkout's root) from the
    // program's start to its "end", checking its marks on the way and the
    // end state after it.
    void Play(const char* relative) {
        script_path_ = source_path(relative);
        std::ifstream in(script_path_);
        ASSERT_TRUE(in) << "no play script at " << script_path_;
        std::string error;
        const std::optional<play_script_t> script = ParsePlayScript(in, error);
        ASSERT_TRUE(script) << script_path_ << ": " << error;
        // The floors' seeds, the battles' rolls and the effects' sparks come
        // out the same on every run, so the play reaches the same cells.
        const FixedRandomSeeds seeds;
        // A play with pad lines has one pad attached from the start, which
        // the program's input start-up finds and opens.
        if (script->UsesPad()) {
            pads_.controllers[0] = std::make_shared<input::ControllerRecord>();
            input_.AttachPad(pads_.controllers[0].get());
            app::set_pad_devices_for_testing(&pads_);
        }
        // The game data outlives the run in this process: emptied, the next
        // play starts a new game as a fresh program does.
        RunProgram([&] {
            PlayFrames(*script);
            vessik::data::reset_game_data();
        });
        for (const std::string& line : FaultLines(LogText())) ADD_FAILURE() << "logged: " << line;
        CheckSaves();
    }

    // Sends the inputs of `commands` that fall on `frame`, handles the
    // queue as the message loop does and runs the frame at its clock time.
    void PlayFrame(int frame, const std::vector<play_command_t>& commands) {
        SendFrameInputs(input_, frame, commands);
        const double now = kPlayStart + frame * kPlayFrameSeconds;
        PlayClocks::Set(now);
        RunFrameAt(now);
    }

private:
    // Well after the program's start, as the other program tests run.
    static constexpr double kPlayStart = 20.0;
    // The battle driver and the staff roll follow the play's clock.
    PlayClocks clocks_;

    void PlayFrames(const play_script_t& script) {
        std::size_t next = 0;
        const auto& commands = script.commands;
        for (int frame = 0; frame <= script.end_frame; ++frame) {
            PlayFrame(frame, commands);
            for (; next < commands.size() && commands[next].frame <= frame; ++next)
                Check(commands[next]);
        }
        EXPECT_NE(title_screen(), nullptr) << "the play ends on the title\n" << LogText();
    }

    void Check(const play_command_t& command) {
        const std::string where = script_path_.filename().string() + " line " +
                                  std::to_string(command.line) + ", frame " +
                                  std::to_string(command.frame);
        if (command.kind == play_kind_t::kLog) {
            EXPECT_TRUE(Logged(command.text))
                << where << ": the log holds \"" << command.text << "\"\n"
                << LogText();
        } else if (command.kind == play_kind_t::kShot) {
            app::captured_picture_t shown;
            app::frame_device()->CaptureRenderTarget(app::content_rect(), shown);
            const std::string name = command.text + ".png";
            // Kept for a look, and to store as the new picture when the
            // play changes on purpose.
            SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                        script_path_.stem().string() + "_" + name);
            const app::captured_picture_t stored = ReadPicture(script_path_.parent_path() / name);
            ASSERT_FALSE(stored.pixels.empty()) << where << ": no stored picture " << name;
            ASSERT_EQ(stored.width, shown.width) << where;
            ASSERT_EQ(stored.height, shown.height) << where;
            const int differing =
                program_run::ChangedNear(stored, shown, shown.width / 2, shown.height / 2,
                                         std::max(shown.width, shown.height));
            EXPECT_LE(differing, kPlayPictureTolerance * shown.width * shown.height)
                << where << ": the screen differs from " << name;
        }
    }

    // The files the play left in the game's save folder equal the ones
    // stored beside the script as "<script name>.<file name>", and every
    // stored one was written.
    void CheckSaves() {
        namespace fs = std::filesystem;
        const std::string prefix = script_path_.stem().string() + ".";
        std::vector<std::string> stored;
        for (const auto& entry : fs::directory_iterator(script_path_.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && entry.path() != script_path_)
                stored.push_back(name.substr(prefix.size()));
        }
        const fs::path output = fs::current_path() / "test_output";
        fs::create_directories(output);
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(TempHome(), ignored)) {
            if (!entry.is_regular_file() || entry.path().parent_path().filename() != "save")
                continue;
            const std::string name = entry.path().filename().string();
            const std::string written = FileBytes(entry.path());
            // Kept to store as the new file when the play changes on purpose.
            std::ofstream(output / (prefix + name), std::ios::binary) << written;
            const auto known = std::find(stored.begin(), stored.end(), name);
            if (known == stored.end()) {
                ADD_FAILURE() << "the play saved " << name << ", which has no stored twin";
                continue;
            }
            stored.erase(known);
            EXPECT_EQ(written, FileBytes(script_path_.parent_path() / (prefix + name)))
                << "the saved " << name << " differs from the stored one";
        }
        for (const std::string& name : stored) ADD_FAILURE() << "the play did not save " << name;
    }

    static std::string FileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path script_path_;
    input::ScriptedPads pads_;
    play_input_t input_;
};

}  // namespace solvenk::testing
