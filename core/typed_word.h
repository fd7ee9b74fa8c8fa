// The test of a word typed into the main window, shared by everything that
// reacts to typed words (the debug overlay, the battle's diagnostic
// commands): the typed text's end compared with the word, letter case
// ignored. The typed text itself is debugdraw::typed_text().
#pragma once

namespace vessik::debugdraw {

// Whether the typed text ends with `word`; a match empties the text, so one
// typed word acts once. A word longer than the text never matches. A null
// word empties the text and answers false.
bool typed_word(const char* word);

// The Applications key is held on the keyboard.
bool applications_key_held();

}  // namespace vessik::debugdraw
