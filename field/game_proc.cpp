// What a field scene process draws beneath itself.
#include "field/game_proc.h"

#include <cstring>

#include "field/field_object.h"

namespace ombrel {

namespace {

// Hiding `self` for the length of the call means that whatever `other` draws in turn passes over
// it when it tests visibility. A process that was already hidden stays hidden.
void DrawOther(CProcess* self, CProcess* other) {
    const bool was_visible = self->visible;
    self->visible = false;
    other->Draw();
    if (was_visible) self->visible = true;
}

}  // namespace

void DrawBeneath(CProcess* self) {
    const auto& list = ProcessList();
    // Names are compared, not pointers, so a process lower down that shares the top one's name
    // passes too.
    if (list.empty() || std::strcmp(list.back()->Name(), self->Name()) != 0) return;
    CProcess* remembered = nullptr;
    CProcess* first_script = nullptr;
    // A copy: a drawn process may change the list.
    const std::vector<CProcess*> snapshot = list;
    for (CProcess* process : snapshot) {
        if (process == self || !process->visible || IsProcessNamed(process, "SystemMenu")) {
            continue;
        }
        // This test comes before the "Script" one, so a script may be the follower. With A,
        // Script, `self` from the bottom, Script draws first and A over it.
        if (remembered != nullptr) {
            DrawOther(self, process);
            DrawOther(self, remembered);
            return;
        }
        if (!IsProcessNamed(process, "Script")) {
            remembered = process;
        } else if (first_script == nullptr) {
            first_script = process;
        }
    }
    if (remembered != nullptr) {
        DrawOther(self, remembered);
    } else if (first_script != nullptr) {
        DrawOther(self, first_script);
    }
}

}  // namespace ombrel
