#pragma once

#include "shell/icon_image.hpp"
#include "win32_handles.hpp"

namespace shell::win32 {

// The system icon of an RGBA image (straight alpha, rows top-down); empty when the pixels do
// not make width x height whole pixels or the system refuses the icon.
UniqueIcon icon_from_image(const IconImage& image);

}  // namespace shell::win32
