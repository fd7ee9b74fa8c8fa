// What every settings page does alike: placing itself on the dialog, the
// explanations of its controls, the reset question, check boxes, and storing
// or deleting its settings by name.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/ui/dialog.h"

namespace app {

// One control's explanation; the text is code page 932.
struct explanation_t {
    int id;
    const char* text;
};

// Moves the page from the tab control onto the dialog beneath, keeping its
// place on the screen, and attaches the close button's explanation.
void PlaceSettingsPage(win::Hwnd page);

// Attaches each explanation to the page's control of that id (missing
// controls are skipped).
void AttachExplanations(win::Hwnd page, std::initializer_list<explanation_t> explanations);

// Asks whether to put every setting of the page back to its default; true
// on Yes (No is the default answer).
bool AskResetPage();

bool IsChecked(win::Hwnd page, int id);
void SetChecked(win::Hwnd page, int id, bool checked);
void SetEnabled(win::Hwnd page, int id, bool enabled);
void SetShown(win::Hwnd page, int id, bool shown);

// Stores each named integer setting of the settings record unless it equals
// its initial default and was never stored.
void StoreSettings(std::initializer_list<const char*> names);
// Deletes each named value of section "main".
void DeleteSettings(std::initializer_list<const char*> names);

// The start-up default of the named integer setting, 0 for an unknown name.
std::int32_t InitialSetting(const char* name);

}  // namespace app
