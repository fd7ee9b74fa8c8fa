// The speaker's face beside a message window: a picture plane standing on
// the window's frame at the content's left or right edge, sliding out
// sideways and fading while the window fades out, and back in as it fades
// in. Main thread only.
#pragma once

#include <cstdint>

class D3DPlane;

// The face of one message window (0 lower, 1 upper).
struct message_face_t {
    D3DPlane* plane = nullptr;  // one reference, or null
    std::int32_t side = 0;      // 0 left, 1 right (the picture mirrored)
    std::int32_t window = 0;
};
message_face_t& message_face(int window);
// The side the next face takes (the system flags set it).
std::int32_t& next_face_side();

// Replaces the current window's face with the picture "face\<name>"; a null
// name or one beginning with "*" only removes it. A picture that does not
// load leaves no face. The name goes into the backlog's pending record.
void ShowFace(const char* name);
// The per-frame update of a face plane (`data` is its message_face_t):
// alpha and sideways slide follow the window fade. Always true.
bool FaceUpdate(D3DPlane* plane, double elapsed, void* data);
// Replaces the plane's alpha (0 to 255), keeping its colour.
void SetPlaneAlpha(D3DPlane* plane, std::int32_t alpha);
// Drops both faces (the presentation reset).
void ReleaseMessageFaces();
