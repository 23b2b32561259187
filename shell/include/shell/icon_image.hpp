#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace shell {

// An RGBA image: 4 bytes a pixel (red, green, blue, straight alpha), rows top-down, no gap.
// The pixels are either borrowed from constant data (never freed) or owned. A copy keeps a
// borrowed view a view and copies owned pixels into a new buffer of exactly their length.
// The record holds the bytes it is given; whoever turns it into a system icon checks that
// they number 4 * width * height.
class IconImage {
  public:
    // A view of constant data that outlives every copy of the image.
    static IconImage borrowed(std::span<const std::uint8_t> pixels, std::uint32_t width,
                              std::uint32_t height);
    static IconImage owned(std::vector<std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height);

    IconImage(const IconImage& other);
    IconImage& operator=(const IconImage& other);
    // Leaves `other` an owned image of no pixels and size 0 x 0.
    IconImage(IconImage&& other) noexcept;
    IconImage& operator=(IconImage&& other) noexcept;
    ~IconImage() = default;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::span<const std::uint8_t> pixels() const { return borrowed_ ? view_ : owned_; }
    bool is_borrowed() const { return borrowed_; }

  private:
    IconImage() = default;

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool borrowed_ = false;
    std::span<const std::uint8_t> view_;  // when borrowed
    std::vector<std::uint8_t> owned_;     // when owned
};

}  // namespace shell
