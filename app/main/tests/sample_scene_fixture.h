// The program run on the sample content, played as a player plays it: the
// sample title's "start" enters the sample scene, whose pages clicks on the
// message window finish.
#pragma once

#include <functional>
#include <string_view>

#include "app/game_services.h"
#include "app/main/tests/program_run_fixture.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/script_process.h"
#include "scenario/player/system_flags.h"
#include "scenario/title/title_screen.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"
#include "vlib/path_table.h"

namespace solvenk::testing {

class SampleSceneTest : public ProgramRunTest {
protected:
    // Makes the script host afresh, as the scenario prepares it, and enters
    // the sample script "trial" at "top", which opens the sample title, then
    // starts the sample scene from it (StartSampleScene), running frames from
    // clock time `at` on. The host, or null when the scene did not start.
    CLuaScript* EnterTrial(double& at) {
        // A title left on top ends at the next frame, and the entry script
        // then runs under it.
        ExitTitle();
        DestroyScriptHost();
        PrepareScript();
        CLuaScript* host = GetScriptHost();
        if (host == nullptr) return nullptr;
        host->ExecScript(CPathTable::Get(path_category::kScript, "trial"), "top");
        return StartSampleScene(at) ? host : nullptr;
    }

    // Clicks "start" on the sample title (the entry script's "top" opens it)
    // and runs frames from clock time `at` on (a few milliseconds apart)
    // until the sample scene's script process runs; whether it does.
    bool StartSampleScene(double& at) {
        for (int i = 0; i < 10 && title_process() == nullptr; ++i) RunFrameAt(at += 0.002);
        if (title_process() == nullptr || !ClickTitleButton(1)) return false;
        const auto in_scene = [] {
            const CLuaScript* host = GetScriptHost();
            const char* script = host != nullptr ? host->GetCallFrameScript(0) : nullptr;
            return title_process() == nullptr && NewestScriptProcess() != nullptr &&
                   script != nullptr && std::string_view(script) == "trial";
        };
        for (int i = 0; i < 10 && !in_scene(); ++i) RunFrameAt(at += 0.002);
        return in_scene();
    }

    // With saving allowed and loading not, starts the sample scene from clock
    // time `at` on, lets it run half a second and opens the system menu over
    // it; whether the scene started and the menu opened.
    bool OpenSystemMenuOverScene(double& at) {
        _SetSystemFlag(/*save allowed=*/1, true);
        _SetSystemFlag(/*load allowed=*/0, true);
        if (!StartSampleScene(at)) return false;
        for (int i = 0; i < 10; ++i) RunFrameAt(at += 0.05);
        return app::title_menus().toggle_system_menu();
    }

    // A left click on the message window: pressed and released over two
    // frames from clock time `at` on.
    void ClickMessageWindow(double& at) {
        PointerTo(640, 620);
        for (const bool released : {false, true}) {
            RawButton(0, released);
            RunFrameAt(at += 1.0 / 30);
        }
    }
    // Runs frames from `at` on, clicking every `click_every`-th one (0:
    // never), until `done` holds; whether it came within ten seconds of play.
    bool PlayUntil(double& at, const std::function<bool()>& done, int click_every) {
        for (int frame = 1; frame <= 300 && !done(); ++frame) {
            if (click_every > 0 && frame % click_every == 0) ClickMessageWindow(at);
            RunFrameAt(at += 1.0 / 30);
        }
        return done();
    }
};

}  // namespace solvenk::testing
