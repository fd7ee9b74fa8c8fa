// Faces beside the message windows.
#include "scenario/messages/message_face.h"

#include <array>
#include <string>

#include "graphics/device/d3d_plane.h"
#include "graphics/device/d3d_texture.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_window.h"
#include "vlib/path_table.h"

namespace {

// Puts a face picture beside a message window and moves it with the window fade. ShowFace loads
// the picture into a plane, sets its scale, corner and side, and hands FaceUpdate to it as its
// update function with the window's record as data. FaceUpdate then works out alpha and position
// anew from the shared fade timer and the current geometry. Each record owns one reference to its
// plane, given back when the face is replaced or the faces are released.
constexpr std::int32_t kWindowShowing = 2;

// The last value is the window's number and must match the place in the array, as FaceUpdate reads
// it back. Planes keep pointers to these records, so they must not move.
std::array<message_face_t, 2> g_faces{{{nullptr, 0, 0}, {nullptr, 0, 1}}};
std::int32_t g_next_side = 0;

// Clears the pointer too, so releasing an empty or already released face does nothing.
void Release(message_face_t& face) {
    if (face.plane != nullptr) face.plane->Release();
    face.plane = nullptr;
}

float PictureWidth(const D3DPlane& plane) {
    return plane.texture != nullptr ? static_cast<float>(plane.texture->content_width) : 0.0f;
}

float PictureHeight(const D3DPlane& plane) {
    return plane.texture != nullptr ? static_cast<float>(plane.texture->content_height) : 0.0f;
}

}  // namespace

message_face_t& message_face(int window) {
    // Every number other than 1 means window 0.
    return g_faces[window == 1 ? 1 : 0];
}

std::int32_t& next_face_side() {
    return g_next_side;
}

void SetPlaneAlpha(D3DPlane* plane, std::int32_t alpha) {
    if (plane == nullptr) return;
    // Alpha is the top byte. It is masked, not clamped: 256 would come out as 0.
    plane->colour =
        (plane->colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha & 0xFF) << 24);
    plane->flags |= D3DPlane::kAlphaPending;
}

void ShowFace(const char* name) {
    const int window = current_message_window();
    message_face_t& face = message_face(window);
    // Dropped before the name and the file are looked at, so each early return below leaves the
    // window without a face.
    Release(face);
    if (name == nullptr || name[0] == '*') return;
    const std::string file =
        CPathTable::Get(path_category::kPicture, ("face\\" + std::string(name)).c_str());
    D3DPlane* plane = nullptr;
    const std::uint32_t flags = g_next_side == 1 ? D3DPlane::kMirrorU : 0;
    if (gpu::Failed(CreatePlaneFromFile(file.c_str(), &plane, /*as_texture=*/true, flags, 0,
                                        gpu::kFmtUnknown, gpu::Pool::kManaged))) {
        if (plane != nullptr) plane->Release();
        return;
    }
    const message_geometry_t geometry = CurrentMessageGeometry();
    const auto scale = static_cast<float>(geometry.scale);
    plane->scale[0] = plane->scale[1] = scale;
    if (scale != 1.0f) plane->filter = gpu::kTexFLinear;
    // Kept in the record, so a later change of next_face_side does not move a face already
    // showing.
    face.side = g_next_side;
    const float base = static_cast<float>(MessageWindowBase(window, geometry));
    // The pivot is the picture's bottom corner on its own side: for 200 by 300 pixels (0, 300) on
    // the left and (200, 300) on the right. That corner is then placed on the content's edge.
    plane->pivot[0] = face.side == 1 ? PictureWidth(*plane) : 0.0f;
    plane->pivot[1] = PictureHeight(*plane);
    plane->position[0] = static_cast<float>(face.side == 1 ? geometry.right : geometry.left);
    plane->position[1] = base;
    plane->flags |= D3DPlane::kTransformPending;
    plane->update = FaceUpdate;
    plane->update_data = &face;
    face.plane = plane;
    // Reached only once the picture has loaded, so a missing face is not noted for the backlog.
    GetBacklog().SetPendingFace(name);
}

bool FaceUpdate(D3DPlane* plane, double, void* data) {
    const auto& face = *static_cast<const message_face_t*>(data);
    // t is 0 with the face in place and 1 with it fully out. The timer runs down, so it serves as
    // it is for a fade in and is turned round for a fade out. Showing with 0.05 s left, t is 0.25:
    // alpha 192, and a picture 200 wide at scale 1 stands 50 pixels outward.
    float t = message_fade_timer() / kMessageFadeSeconds;
    // The current window's state decides the direction, even for the other window's face.
    if (message_window(current_message_window()).state != kWindowShowing) t = 1.0f - t;
    SetPlaneAlpha(plane, 255 - static_cast<std::int32_t>(t * 255));
    const message_geometry_t geometry = CurrentMessageGeometry();
    const float slide = PictureWidth(*plane) * t * static_cast<float>(geometry.scale);
    plane->position[0] = face.side == 1 ? static_cast<float>(geometry.right) + slide
                                        : static_cast<float>(geometry.left) - slide;
    // The face stands on the window's frame; before the frame is laid out,
    // on the window's base line.
    const std::int32_t origin = message_window(face.window).frame_origin.y;
    plane->position[1] =
        static_cast<float>(origin != 0 ? origin : MessageWindowBase(face.window, geometry));
    plane->position[2] = 0;
    plane->flags |= D3DPlane::kTransformPending;
    return true;
}

void ReleaseMessageFaces() {
    for (message_face_t& face : g_faces) Release(face);
}
