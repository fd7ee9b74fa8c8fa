// The global process list: everything on screen runs as a process; the last
// entry is the top. Once per frame the top (or "SystemMenu") is updated and
// the top is drawn; the main window offers every message to the top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/window.h"

class CProcess {
public:
    // Appends the process to the list as its new top.
    explicit CProcess(const char* name);
    // Removes the first entry (from the front) that points to it, if any.
    virtual ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Advances by dt seconds. Only the result of "SystemMenu" matters:
    // non-zero lets the entry under the top advance too.
    virtual int Update(double dt);
    // The frame function ignores the result.
    virtual int Draw();
    // Sees every main-window message first; 0 consumes it.
    virtual int Input(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam);
    virtual void Reserved();

    const char* Name() const { return name_.c_str(); }

    int reference_count = 1;
    bool active = true;   // updated only while true
    bool visible = true;  // drawn (as the top) only while true

private:
    std::string name_;
};

// Creation order, top last. Main thread only.
std::vector<CProcess*>& ProcessList();

// Searches from the top down for an exact name. Returns the position one past
// the match (the match is ProcessList()[result - 1]), or 0 when none matches.
std::size_t FindProcess(const char* name);

// Subtracts 1 from the reference count and destroys the process when it was 1.
void ReleaseProcess(CProcess* process);

// Moves the entry at index to the top; the entries above it move down.
void MoveProcessToTop(std::size_t index);

// What the frame function does with the list each frame: updates
// "SystemMenu" (and, on a non-zero result, the entry under the top) or the
// top, repeating with dt 0 while the top's name changes; then draws the top.
void UpdateProcessList(double dt);
void DrawProcessList();

// Offers a window message to the top process; non-zero lets the window
// procedure go on.
int InputProcessList(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam);
