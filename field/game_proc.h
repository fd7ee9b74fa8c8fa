// A field scene (`ombrel::CGameMain`) and the process that puts one into
// the global process list (`ombrel::CGameProc`). The process owns its scene
// by a shared pointer; once the scene is gone every operation answers 1 and
// does nothing. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "core/process.h"

namespace ombrel {

class CGameMain {
public:
    explicit CGameMain(std::string scene_name = {}) : name(std::move(scene_name)) {}
    virtual ~CGameMain() = default;
    CGameMain(const CGameMain&) = delete;
    CGameMain& operator=(const CGameMain&) = delete;

    // Called when a script starts the scene.
    virtual void Begin() {}
    virtual void Update(double frame_time) = 0;
    virtual void Draw() = 0;
    virtual int OnMessage(win::Hwnd, win::Uint, win::WParam, win::LParam) { return 1; }
    // Called first by every process operation.
    virtual void Prepare() {}
    virtual void OnActivate() {}
    virtual void Reserved() {}

    std::string name;
};

// Draws what lies beneath the top process `self`: the first visible process
// (other than "Script" and "SystemMenu") from the bottom, or the process
// that follows it and then it, or else the first "Script" process. `self`
// is hidden while another process draws.
void DrawBeneath(CProcess* self);

// The process of one scene class. `holder` is the scene class's pointer to
// its running process (set by the script layer), cleared when the process
// goes.
template <typename Scene>
class CGameProc : public CProcess {
public:
    CGameProc(const char* process_name, CGameProc** holder)
        : CProcess(process_name), scene(std::make_shared<Scene>()), holder_(holder) {}
    ~CGameProc() override {
        if (holder_ != nullptr && *holder_ == this) *holder_ = nullptr;
        scene.reset();
    }

    int Update(double dt) override {
        if (!scene) return 1;
        scene->Prepare();
        scene->Update(dt);
        return 1;
    }
    int Draw() override {
        if (!scene) return 1;
        DrawBeneath(this);
        if (!scene) return 1;
        scene->Prepare();
        scene->Draw();
        return 1;
    }
    int Input(win::Hwnd window, win::Uint message, win::WParam wparam,
              win::LParam lparam) override {
        if (!scene) return 1;
        scene->Prepare();
        constexpr win::Uint kActivate = 6;
        if (message == kActivate && (wparam & 0xFFFF) != 0) scene->OnActivate();
        return scene->OnMessage(window, message, wparam, lparam);
    }
    void Reserved() override {
        if (scene) scene->Reserved();
    }

    std::shared_ptr<Scene> scene;

private:
    CGameProc** holder_;
};

}  // namespace ombrel
