// The system's requests to end the program: the interrupt, terminate and
// hang-up signals (a Ctrl+C, a kill, a closed terminal or session) become a
// quit request of the message queue, so that the shut-down runs and the
// settings and the log are left whole.
#pragma once

namespace win {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP and starts the thread
// that turns a caught signal into PostQuitMessage(0). Calling it again while
// they are installed does nothing. False when the handlers could not be
// installed (the signals then keep their previous handling).
bool CatchTerminationSignals();

// Puts the previous handlers back and ends the thread.
void ReleaseTerminationSignals();

}  // namespace win
