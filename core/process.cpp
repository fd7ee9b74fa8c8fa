// The global process list and the per-frame update and draw of its top.
#include "core/process.h"

#include <algorithm>
#include <cstring>

// Keeps a stack of processes that add themselves on construction and remove themselves on
// destruction, and passes update, draw and window messages to its top. The list holds plain
// pointers, while lifetime follows each process's reference count. An update may change the stack,
// so the update pass runs again until the top's name settles.
CProcess::CProcess(const char* name) : name_(name != nullptr ? name : "") {
    ProcessList().push_back(this);
}

CProcess::~CProcess() {
    auto& list = ProcessList();
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
}

int CProcess::Update(double) {
    return 1;
}
int CProcess::Draw() {
    return 1;
}
int CProcess::Input(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 1;
}
void CProcess::Reserved() {}

std::vector<CProcess*>& ProcessList() {
    static std::vector<CProcess*> list;
    return list;
}

std::size_t FindProcess(const char* name) {
    const auto& list = ProcessList();
    for (std::size_t position = list.size(); position > 0; --position) {
        if (std::strcmp(list[position - 1]->Name(), name) == 0) return position;
    }
    return 0;
}

void ReleaseProcess(CProcess* process) {
    if (process == nullptr) return;
    if (process->reference_count-- == 1) delete process;
}

void MoveProcessToTop(std::size_t index) {
    auto& list = ProcessList();
    if (index >= list.size()) return;
    // Rotating by one keeps the order of the others: index 1 of A, B, C, D gives A, C, D, B.
    std::rotate(list.begin() + static_cast<std::ptrdiff_t>(index),
                list.begin() + static_cast<std::ptrdiff_t>(index) + 1, list.end());
}

namespace {

// Returns a copy, so the name can still be compared after an update destroyed that process.
std::string TopName() {
    const auto& list = ProcessList();
    if (list.empty() || list.back() == nullptr) return {};
    return list.back()->Name();
}

void UpdateOnce(double dt) {
    auto& list = ProcessList();
    if (list.empty()) return;
    if (const std::size_t found = FindProcess("SystemMenu"); found != 0 && list[found - 1]) {
        CProcess* menu = list[found - 1];
        // The size is read after the menu's update, which may have changed the list. If another
        // process lies on top of the menu, the entry under the top can be the menu itself, and the
        // check below keeps it from updating twice.
        if (menu->Update(dt) != 0 && list.size() >= 2) {
            CProcess* under = list[list.size() - 2];
            if (under != menu && under != nullptr && under->active) under->Update(dt);
        }
        return;
    }
    CProcess* top = list.back();
    if (top != nullptr && top->active) top->Update(dt);
}

}  // namespace

void UpdateProcessList(double dt) {
    std::string name = TopName();
    UpdateOnce(dt);
    // A new top gets its first update before it is drawn; dt is 0 so that the frame's time is not
    // counted twice.
    for (std::string now = TopName(); now != name; now = TopName()) {
        name = now;
        UpdateOnce(0.0);
    }
}

void DrawProcessList() {
    const auto& list = ProcessList();
    if (!list.empty() && list.back() != nullptr && list.back()->visible) list.back()->Draw();
}

int InputProcessList(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) {
    const auto& list = ProcessList();
    if (list.empty() || list.back() == nullptr) return 1;
    return list.back()->Input(window, message, wparam, lparam);
}
