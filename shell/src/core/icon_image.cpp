#include "shell/icon_image.hpp"

#include <cassert>
#include <utility>

namespace shell {

IconImage IconImage::borrowed(std::span<const std::uint8_t> pixels, std::uint32_t width,
                              std::uint32_t height) {
    assert(pixels.size() == std::size_t{4} * width * height);
    IconImage image;
    image.width_ = width;
    image.height_ = height;
    image.view_ = pixels;
    return image;
}

IconImage IconImage::owned(std::vector<std::uint8_t> pixels, std::uint32_t width,
                           std::uint32_t height) {
    assert(pixels.size() == std::size_t{4} * width * height);
    IconImage image;
    image.width_ = width;
    image.height_ = height;
    image.owned_ = std::move(pixels);
    image.view_ = image.owned_;
    return image;
}

IconImage::IconImage(const IconImage& other)
    : width_(other.width_), height_(other.height_), owned_(other.owned_) {
    view_ = owned_.empty() ? other.view_ : std::span<const std::uint8_t>(owned_);
}

IconImage& IconImage::operator=(const IconImage& other) {
    if (this != &other) {
        IconImage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

}  // namespace shell
