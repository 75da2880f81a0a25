/*
 * Resizes a square RGBA picture by box averaging. block_span maps each output index to a half-open
 * range of source indices, and resample_rgba sums the source pixels in the row range crossed with
 * the column range into one output pixel. Column ranges are worked out once and reused for every
 * output row.
 */
#include "app_icon/resample.h"

#include <algorithm>
#include <vector>

namespace corvela::app_icon {

namespace {

struct Span {
    std::uint64_t begin;
    std::uint64_t end;
};

// Source rows (or columns) that output row (or column) k covers.
Span block_span(std::uint64_t k, std::uint64_t source_side, std::uint64_t side) {
    // For n = 3 and s = 2: k = 0 gives [0, 1) and k = 1 gives [1, 3). For n = 2 and s = 4 the
    // ranges are [0,1), [0,1), [1,2), [1,2), so each source pixel is used twice.
    const std::uint64_t begin = k * source_side / side;
    const std::uint64_t end = std::max((k + 1) * source_side / side, begin + 1);
    return {begin, end};
}

}  // namespace

RgbaPicture resample_rgba(const RgbaPicture& source, std::uint32_t side) {
    RgbaPicture out;
    out.side = side;
    out.bytes.assign(std::size_t{side} * side * 4, 0);
    // A side of 0 returns the empty picture here, before block_span would divide by zero.
    if (side == 0) return out;

    const std::uint64_t n = source.side;
    const std::uint64_t s = side;
    std::vector<Span> columns(side);
    for (std::uint64_t x = 0; x < s; ++x) columns[x] = block_span(x, n, s);

    for (std::uint64_t y = 0; y < s; ++y) {
        const Span rows = block_span(y, n, s);
        for (std::uint64_t x = 0; x < s; ++x) {
            const Span cols = columns[x];
            std::uint64_t a_sum = 0, r_sum = 0, g_sum = 0, b_sum = 0;
            for (std::uint64_t row = rows.begin; row < rows.end; ++row) {
                // Each block row is contiguous in memory, so the pointer starts at the block's
                // first column and steps four bytes per pixel.
                const std::uint8_t* pixel = &source.bytes[(row * n + cols.begin) * 4];
                for (std::uint64_t col = cols.begin; col < cols.end; ++col, pixel += 4) {
                    const std::uint64_t a = pixel[3];
                    a_sum += a;
                    r_sum += pixel[0] * a;
                    g_sum += pixel[1] * a;
                    b_sum += pixel[2] * a;
                }
            }
            const std::uint64_t count = (cols.end - cols.begin) * (rows.end - rows.begin);
            std::uint8_t* target = &out.bytes[(y * s + x) * 4];
            // Colour is weighted by alpha, so transparent pixels do not darken it. For r = 200 at
            // alpha 255 beside r = 0 at alpha 0, r_sum is 51000 and a_sum is 255, which gives
            // (51000 + 127) / 255 = 200.
            if (a_sum > 0) {
                target[0] = static_cast<std::uint8_t>((r_sum + a_sum / 2) / a_sum);
                target[1] = static_cast<std::uint8_t>((g_sum + a_sum / 2) / a_sum);
                target[2] = static_cast<std::uint8_t>((b_sum + a_sum / 2) / a_sum);
            }
            // Alpha is the plain mean rounded half up. For the two pixels above, (255 + 1) / 2 =
            // 128.
            target[3] = static_cast<std::uint8_t>((a_sum + count / 2) / count);
        }
    }
    return out;
}

}  // namespace corvela::app_icon
