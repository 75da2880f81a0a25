#pragma once
// A picture as straight 8-bit RGBA, top row first; the form window icons travel in.

#include <cstdint>
#include <vector>

namespace corvela {

struct IconImage {
    std::vector<std::uint8_t> rgba;  // exactly width * height * 4 bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const IconImage&, const IconImage&) = default;
};

}  // namespace corvela
