/*
 * Encodes a square RGBA picture as PNG bytes in memory with libspng, and first copies the samples
 * into RGB when alpha is to be dropped. The compression options are set explicitly before the
 * header and the image are given. The library's output buffer is copied into a vector and released
 * with std::free. A failing library call becomes an error that carries spng_strerror's text.
 */
#include "app_icon/png_encode.h"

#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace corvela::app_icon {

namespace {

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// Deleter for the buffer returned by spng_get_png_buffer, which the caller must release with free.
struct FreeBuffer {
    void operator()(void* buffer) const { std::free(buffer); }
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const RgbaPicture& picture, bool with_alpha) {
    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    if (!ctx) return Err("PNG encoder: out of memory");

    std::vector<std::uint8_t> rgb;
    // Points at the caller's own bytes when alpha is kept, so RGBA output needs no copy.
    const std::vector<std::uint8_t>* samples = &picture.bytes;
    if (!with_alpha) {
        rgb.reserve(picture.bytes.size() / 4 * 3);
        // Keeps R, G and B of each four-byte pixel and skips an incomplete last pixel; for
        // example, 16 bytes give 12.
        for (std::size_t i = 0; i + 3 < picture.bytes.size(); i += 4) {
            rgb.insert(rgb.end(), {picture.bytes[i], picture.bytes[i + 1], picture.bytes[i + 2]});
        }
        samples = &rgb;
    }

    spng_ihdr ihdr{};
    ihdr.width = picture.side;
    ihdr.height = picture.side;
    ihdr.bit_depth = 8;
    ihdr.color_type = with_alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    // Every setting that shapes the compressed bytes is pinned here, so that the icon file,
    // which is named after a hash of its bytes, does not depend on the library's defaults.
    const struct {
        spng_option option;
        int value;
    } settings[] = {
        {SPNG_ENCODE_TO_BUFFER, 1},
        {SPNG_IMG_COMPRESSION_LEVEL, 6},
        {SPNG_IMG_WINDOW_BITS, 15},
        {SPNG_IMG_MEM_LEVEL, 8},
        {SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED},
        {SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL},
    };
    for (const auto& setting : settings) {
        if (const int code = spng_set_option(ctx.get(), setting.option, setting.value); code != 0) {
            return Err(std::string("PNG encoder: ") + spng_strerror(code));
        }
    }
    if (const int code = spng_set_ihdr(ctx.get(), &ihdr); code != 0) {
        return Err(std::string("PNG encoder: ") + spng_strerror(code));
    }
    if (const int code = spng_encode_image(ctx.get(), samples->data(), samples->size(),
                                           SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        code != 0) {
        return Err(std::string("PNG encoder: ") + spng_strerror(code));
    }
    std::size_t size = 0;
    int code = 0;
    // Because SPNG_ENCODE_TO_BUFFER was set, the library holds the encoded stream in memory, and
    // this call hands that buffer to the caller.
    std::unique_ptr<void, FreeBuffer> buffer(spng_get_png_buffer(ctx.get(), &size, &code));
    if (!buffer) return Err(std::string("PNG encoder: ") + spng_strerror(code));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
    // Copied into a vector so that the malloc'd buffer can be freed when the function returns.
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

}  // namespace corvela::app_icon
