// One entered script on the host's call-frame stack, and the names of the
// label functions a script file defines for it.
#pragma once

#include <string>

struct ScriptCallFrame {
    // Makes a frame for the script at `path` entered at `label`.
    ScriptCallFrame(std::string path, std::string label);

    std::string path;       // exactly as passed to EnterScript
    std::string base_name;  // file name without folder and extension, at most 255 bytes
    std::string label;      // the label the frame was entered at
    std::string symbol;     // base_name made into a Lua identifier
};

// The file name of `path` without folder and extension, cut to 255 bytes.
std::string ScriptBaseName(const std::string& path);
// `base_name` as a Lua identifier: each double-byte character (code page 932)
// becomes "__", each other byte that is not a letter, digit or "_" becomes "_".
std::string ScriptSymbol(const std::string& base_name);
// The label function name of a symbol: format "_%s_jump_", "_%s_loop_" or
// "_%s_exist_", cut to 255 bytes.
std::string ScriptLabelFunction(const char* format, const std::string& symbol);
