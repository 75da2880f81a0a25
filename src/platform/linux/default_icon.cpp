// The bundle icon is embedded in the executable as a PNG and decoded to RGBA on demand.

#include "platform/default_icon.h"

#include <spng.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvela::generated {
// The bundle icon's PNG bytes and their count, which spng reads straight from memory.
extern const std::uint8_t bundle_icon_png[];
extern const std::size_t bundle_icon_png_size;
}  // namespace corvela::generated

namespace corvela {

namespace {

// Deleter for the spng context, so it is freed on every return path, including a decode failure.
struct SpngContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

Result<IconImage> load_default_window_icon() {
    std::unique_ptr<spng_ctx, SpngContextFree> context(spng_ctx_new(0));
    if (!context) return Err("out of memory");
    // Each later step runs only while status is still 0, so the first spng error is the one
    // reported below.
    int status = spng_set_png_buffer(context.get(), generated::bundle_icon_png,
                                     generated::bundle_icon_png_size);
    spng_ihdr header{};
    if (status == 0) status = spng_get_ihdr(context.get(), &header);
    std::size_t size = 0;
    if (status == 0) status = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
    IconImage icon;
    if (status == 0) {
        // The buffer gets exactly the size spng gives for RGBA8 output, and SPNG_DECODE_TRNS turns
        // a tRNS chunk into alpha; a 32 by 32 icon fills 4096 bytes.
        icon.rgba.resize(size);
        status = spng_decode_image(context.get(), icon.rgba.data(), size, SPNG_FMT_RGBA8,
                                   SPNG_DECODE_TRNS);
    }
    if (status != 0)
        return Err(std::string("the bundle icon does not decode: ") + spng_strerror(status));
    // Width and height come from the header read before decoding.
    icon.width = header.width;
    icon.height = header.height;
    return icon;
}

}  // namespace corvela
