// The device side of balloons: frame and icon pictures drawn as textured
// quads, balloon text drawn with device fonts, and the blending states a
// balloon is drawn with.
#pragma once

#include <memory>
#include <string>

#include "graphics/sprites/balloon.h"

class D3DTexture;

// A texture as a balloon picture (takes a reference).
std::shared_ptr<BalloonPicture> MakeTexturePicture(D3DTexture* texture);
// A device font as a balloon font; null when the font cannot be made.
std::unique_ptr<BalloonFont> MakeDeviceBalloonFont(const FontDescription& description);
// Balloons draw on the device from here on: the frame picture is loaded from
// `frame_picture` and balloons stay inside the game picture.
void InstallDeviceBalloons(const std::string& frame_picture);
// Balloons have no device any more (before the device goes).
void RemoveDeviceBalloons();
