#include "win32_icon.hpp"

#include <cstdint>
#include <vector>

#include "shell/tray_settings.hpp"

namespace shell::win32 {

UniqueIcon icon_from_image(const IconImage& image) {
    if (!icon_converts(image) || image.width() == 0 || image.height() == 0 ||
        image.width() > 1024 || image.height() > 1024) {
        return {};
    }
    const LONG width = static_cast<LONG>(image.width());
    const LONG height = static_cast<LONG>(image.height());

    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;  // rows top-down, as the image has them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    UniqueBitmap color;
    {
        const ScreenDc screen(GetDC(nullptr));
        color.reset(CreateDIBSection(screen.get(), reinterpret_cast<const BITMAPINFO*>(&header),
                                     DIB_RGB_COLORS, &bits, nullptr, 0));
    }
    if (!color || bits == nullptr) {
        return {};
    }
    // Icons take straight (not premultiplied) alpha, so only the channel order changes.
    const std::uint8_t* source = image.pixels().data();
    auto* target = static_cast<std::uint8_t*>(bits);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < pixels; ++i) {
        target[i * 4 + 0] = source[i * 4 + 2];
        target[i * 4 + 1] = source[i * 4 + 1];
        target[i * 4 + 2] = source[i * 4 + 0];
        target[i * 4 + 3] = source[i * 4 + 3];
    }
    GdiFlush();

    // With an alpha channel the mask is not consulted, but the icon needs one: all opaque.
    const std::size_t mask_row = static_cast<std::size_t>((width + 15) / 16 * 2);
    const std::vector<std::uint8_t> mask_bits(mask_row * static_cast<std::size_t>(height), 0);
    UniqueBitmap mask(CreateBitmap(width, height, 1, 1, mask_bits.data()));
    if (!mask) {
        return {};
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = color.get();
    return UniqueIcon(CreateIconIndirect(&info));
}

}  // namespace shell::win32
