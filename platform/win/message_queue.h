// The program's message queue, shaped after the system's thread message queue:
// posted messages wait in order; sent messages call the window procedure at
// once on the calling thread; the quit request is reported after every posted
// message; timers add their messages when due. Messages come from game code
// and from an event source (platform events turned into window messages).
// Any thread may post; messages are retrieved and dispatched on one thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace win {

struct Point {
    Long x = 0;
    Long y = 0;
};

struct Msg {
    Hwnd hwnd = nullptr;  // null for messages of the thread itself
    Uint message = 0;
    WParam wparam = 0;
    LParam lparam = 0;
    Dword time = 0;  // the tick counter (TimeGetTime) when posted
    Point pt{};      // the last known mouse position in screen coordinates
};

// Last argument of PeekMessage.
inline constexpr Uint kPmNoRemove = 0;
inline constexpr Uint kPmRemove = 1;

// Where platform events come from. The program installs one over the window
// system; tests install scripted ones. Poll and Wait are called on the thread
// that retrieves messages and turn what arrived into posted messages.
class EventSource {
public:
    virtual ~EventSource() = default;
    // Posts the events that are waiting; never blocks.
    virtual void Poll() = 0;
    // Blocks until an event arrives, Wake is called, or `timeout` passes (no
    // limit when empty), then posts what arrived. False on a failure of the
    // event system, which GetMessage reports as -1.
    virtual bool Wait(std::optional<std::chrono::milliseconds> timeout) = 0;
    // Makes a running Wait return soon; called from any thread after a post.
    virtual void Wake() = 0;
    // Whether a request to quit or to close a window waits unread; it stays
    // waiting. Called on the retrieving thread only.
    virtual bool CloseWaiting() { return false; }
};

// Installs the event source; null (the start) waits for posts and timers only.
void SetEventSource(std::shared_ptr<EventSource> source);
// The installed event source (null for none), so that a layer can wrap it.
std::shared_ptr<EventSource> GetEventSource();

// Appends a message. `window` may be null (a message of the thread); false
// when it is neither null nor a window.
Bool PostMessage(Hwnd window, Uint message, WParam wparam, LParam lparam);

// PostMessage for event sources: also records `pt` as the mouse position.
Bool PostInputMessage(Hwnd window, Uint message, WParam wparam, LParam lparam, Point pt);

// Calls the window's procedure on the calling thread and returns its result;
// 0 when `window` is not a window.
LResult SendMessage(Hwnd window, Uint message, WParam wparam, LParam lparam);

// Asks the retrieving thread to quit: once no posted message is left, the
// queue reports kWmQuit with `exit_code` as its first parameter.
void PostQuitMessage(int exit_code);

// Whether the program was asked to end: PostQuitMessage was called or the
// quit deadline has passed, whether or not the quit message was retrieved
// yet. Stays true. Lock-free, from any thread: work that may run long (a
// script) asks it to stop in time for the shut-down.
bool QuitRequested();

// Whether the event source holds a request to quit or to close a window that
// was not retrieved yet: seen by work that keeps the retrieving thread busy
// (a script). Asks the source at most every 50 ms, false in between. On the
// retrieving thread only.
bool CloseRequestWaiting();

// Looks for a message for `window` (any when null) with a number in
// [min, max] (any when both are 0); the quit message passes every filter.
// With kPmRemove the message is taken out. Never blocks. False when none is
// there.
Bool PeekMessage(Msg* msg, Hwnd window, Uint min, Uint max, Uint remove);

// Takes the next message, waiting while there is none. Returns 0 for the quit
// message, -1 on failure (no `msg`, a filter naming no window, a failing event
// source), otherwise 1.
int GetMessage(Msg* msg, Hwnd window, Uint min, Uint max);

// Delivers a retrieved message to its window's procedure, or a timer message
// to its timer procedure (only while that timer exists). Returns the
// procedure's result, 0 when nothing was called.
LResult DispatchMessage(const Msg* msg);

// For a key press (plain or with Alt) that gives a character, puts the
// character message (kWmChar or kWmSysChar) first in the queue. Non-zero for
// every key message, whether or not it gave a character.
Bool TranslateMessage(const Msg* msg);

// After `deadline` the queue behaves as if PostQuitMessage(0) had been called;
// empty clears it. Lets a run without a display end by itself.
void SetQuitDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);

// The time stamp of messages: the millisecond tick counter (TimeGetTime).
Dword MessageTime();

// Drops the messages and timers of a destroyed window.
void ForgetWindowMessages(Hwnd window);

// Empties the queue and forgets the quit request, timers, deadline, event
// source and key states; for tests.
void reset_message_queue_for_testing();

}  // namespace win
