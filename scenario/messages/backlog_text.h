// How a message text becomes the lines of a backlog record: markup that the
// backlog does not show is removed, and a message of more than three lines is
// condensed to two or three around its longest line. Texts are narrow (code
// page 932); the patterns run over wide copies.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The message's lines: hexadecimal brace groups ("{ff00ff}", "{}") removed,
// CR LF and lone CR read as LF, empty lines dropped; one empty line for an
// empty text.
std::vector<std::string> MessageLines(const std::string& text);

// Removes a leading "&" with an optional "-" and one word character, and
// every "*", "@", "+", "!", until the line gets no shorter; then drops blank
// lines and condenses the lines when there are more than three.
std::vector<std::string> CleanBacklogLines(std::vector<std::string> lines);

// Whether a line shows nothing once its tags are stripped.
bool IsBlankBacklogLine(const std::string& line);
// Whether a line holds a character outside the backlog white space (ideographic
// space, space, tab, CR, LF), double-byte characters taken as units.
bool HasVisibleCharacter(const std::string& line);

// Leading white space and bracket groups `open`..`close` skipped; the last
// complete group met is the tag. Wide texts.
std::pair<std::wstring, std::wstring> SplitLeadingTags(const std::wstring& line, wchar_t open,
                                                       wchar_t close);
// The line with leading white space and colour groups folded into its last
// leading colour, and trailing white space and bracket groups dropped.
std::wstring NormalizeLineTags(const std::wstring& line);
// The normalised lines joined with " []" (which ends the previous colour).
std::wstring JoinCondensedLines(const std::vector<std::wstring>& lines);
