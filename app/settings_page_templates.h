// The compiled-in templates of the settings pages: miscellaneous (115),
// environment (117), message (119), voice (131), the speaker's volume (132)
// and the message text's vertical position (133).
#pragma once

namespace app {

// Makes the templates known to the dialog model; more calls do nothing.
void RegisterSettingsPageTemplates();

}  // namespace app
