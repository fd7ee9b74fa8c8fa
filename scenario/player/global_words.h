// The global words of scenario texts: "#" and a number stand for the script
// variables "Result" and "Code" in one of six formats. Texts are narrow
// (code page 932) and of any length.
#pragma once

#include <string>

// Word 0 "Result" and 1 "Code" as signed integers, 2 and 3 the same as
// unsigned, 4 and 5 their real views as a text stream writes them. Another
// number logs "GetGlobalWord: error. no(%d)" and gives the empty text.
std::string GlobalWordText(int number);

// Replaces each "#" and the single-byte digits after it by the word of the
// number they form ("#12" is word 12, which is no word).
std::string ExpandGlobalWords(const std::string& text);

// The text whose length the script asks for: global words expanded, each
// ruby group {base/reading} replaced by its base; a group without "/" loses
// its text, and a "{" without a later "}" the rest of the text.
std::string MessageLengthText(const std::string& text);
