// The input method of the window system's text input: whether a composition
// is open, and closing it.
#pragma once

namespace win {

// True while the input method composes text (from the first composition
// event until the composition is closed, committed or emptied).
bool InputMethodOpen();

// Closes the input method when it is open: the composition in progress is
// dropped and plain text input goes on.
void CloseInputMethodComposition();

// The event feed's record of composition events: a non-empty composition
// text opens the input method, an empty one or committed text closes it.
// True when the input method has just opened.
bool NoteComposition(bool composing);

void reset_input_method_for_testing();

}  // namespace win
