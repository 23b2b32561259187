#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace shell {

// An RGBA image: 4 bytes a pixel (red, green, blue, straight alpha), rows top-down, no gap.
// The pixels are either borrowed from constant data (never freed) or owned. A copy keeps a
// borrowed view a view and copies owned pixels into a buffer of exactly their length.
class IconImage {
  public:
    // A view of constant data; `pixels` must hold 4 * width * height bytes.
    static IconImage borrowed(std::span<const std::uint8_t> pixels, std::uint32_t width,
                              std::uint32_t height);
    static IconImage owned(std::vector<std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height);

    IconImage(const IconImage& other);
    IconImage& operator=(const IconImage& other);
    IconImage(IconImage&& other) noexcept = default;
    IconImage& operator=(IconImage&& other) noexcept = default;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::span<const std::uint8_t> pixels() const { return view_; }
    bool is_borrowed() const { return owned_.empty() && !view_.empty(); }

  private:
    IconImage() = default;

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<std::uint8_t> owned_;
    std::span<const std::uint8_t> view_;  // into owned_ when owned
};

}  // namespace shell
