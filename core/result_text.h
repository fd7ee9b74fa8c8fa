// Readable texts for result codes (HRESULTs and Win32 errors), for log lines
// of the form "%s: %s" (operation, result text).
#pragma once

#include <string>

#include "platform/win/types.h"

// Fills `text` with the code's text and returns its character data: "success"
// for 0, the constant name of a known Direct3D, D3DX or generic code, else
// "0x" and eight lower-case hexadecimal digits. The host has no system
// message table, so the system's own wording never comes first here.
const char* hresult_text(std::string& text, win::Hresult code);

// The text of `code` in a ring of 16 strings of the calling thread. The
// pointer stays valid until 16 further calls on the same thread; use it at
// once (typically as the last argument of one log call) and never keep it.
const char* temp_string_pool(win::Hresult code);
