#include "app_icon/png_decode.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "app_icon/picture_limits.h"
#include "app_icon/png_chunks.h"

namespace corvela::app_icon {

namespace {

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

constexpr std::array<std::uint8_t, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Stored zTXt, iTXt and iCCP text is inflated while the chunks are read; these caps stop a
// small file from expanding into gigabytes there ("limits are exceeded"). The picture's own
// size is bounded by the side check before any pixel is decoded.
constexpr std::size_t MAX_CHUNK_BYTES = MAX_PICTURE_BYTES;
constexpr std::size_t MAX_CHUNK_CACHE_BYTES = 4 * MAX_PICTURE_BYTES;

Unexpected<std::string> bad_png(std::string description) {
    return Err("bad PNG: " + std::move(description));
}

// The header fields as the file holds them (the library only reports which check failed).
struct HeaderFields {
    std::uint32_t width = 0, height = 0;
    std::uint8_t bit_depth = 0, colour_type = 0, compression = 0, filter = 0, interlace = 0;
};

HeaderFields read_header_fields(std::span<const std::uint8_t> png) {
    HeaderFields h;
    if (png.size() < 29) return h;
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | std::uint32_t{png[at + 3]};
    };
    h.width = u32(16), h.height = u32(20);
    h.bit_depth = png[24], h.colour_type = png[25];
    h.compression = png[26], h.filter = png[27], h.interlace = png[28];
    return h;
}

bool depth_allowed(std::uint8_t colour_type, std::uint8_t depth) {
    switch (colour_type) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        default:
            return depth == 8 || depth == 16;
    }
}

std::string describe_header_fault(const HeaderFields& h) {
    constexpr std::uint32_t MAX_DIMENSION = 0x7FFFFFFF;
    const std::uint8_t depth = h.bit_depth, colour = h.colour_type;
    if (h.width == 0 || h.height == 0 || h.width > MAX_DIMENSION || h.height > MAX_DIMENSION) {
        return "Invalid image dimensions";
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
        return "Invalid bit depth " + std::to_string(depth) + ".";
    }
    if (colour != 0 && colour != 2 && colour != 3 && colour != 4 && colour != 6) {
        return "Invalid color type " + std::to_string(colour) + ".";
    }
    if (!depth_allowed(colour, depth)) {
        return "Invalid color/depth combination in header: " + png::describe_colour_type(colour) +
               "/" + png::describe_bit_depth(depth);
    }
    if (h.compression != 0) {
        return "Unknown compression method " + std::to_string(h.compression) + ".";
    }
    if (h.filter != 0) return "Unknown filter method " + std::to_string(h.filter) + ".";
    return "Unknown interlace method " + std::to_string(h.interlace) + ".";
}

std::string appears_twice(const png::ChunkType& type) {
    return "Chunk " + png::describe_chunk_type(type) + " must appear at most once.";
}

// A second palette before the image data. The library takes it without complaint (the last
// one wins), but a file with two palettes is malformed: which one holds the colours is
// anybody's guess.
bool has_second_palette(const std::vector<png::Chunk>& chunks) {
    bool seen = false;
    for (const png::Chunk& chunk : chunks) {
        if (chunk.type == png::IDAT) break;
        if (chunk.type != png::PLTE) continue;
        if (seen) return true;
        seen = true;
    }
    return false;
}

// The library says that a chunk before the image data is misplaced, but not which one.
std::string describe_misplaced_chunk(const std::vector<png::Chunk>& chunks) {
    std::optional<png::ChunkType> companion;  // tRNS, bKGD or hIST, which belong after PLTE
    bool palette_seen = false;
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const png::Chunk& chunk = chunks[i];
        if (chunk.type == png::IDAT) break;
        if (chunk.type == png::IHDR) return appears_twice(chunk.type);
        if (chunk.type == png::IEND) return "IDAT or fdAT chunk is missing.";
        const png::ChunkType type = chunk.type;
        if (type == png::PLTE) {
            if (palette_seen) return appears_twice(type);
            palette_seen = true;
        }
        if (type == png::ChunkType{'t', 'R', 'N', 'S'} ||
            type == png::ChunkType{'b', 'K', 'G', 'D'} ||
            type == png::ChunkType{'h', 'I', 'S', 'T'}) {
            if (!companion) companion = type;
        }
        if (type == png::PLTE && companion) {
            return "Chunk " + png::describe_chunk_type(*companion) +
                   " is invalid before PLTE chunk.";
        }
    }
    return "IDAT or fdAT chunk is missing.";
}

// First critical chunk before the image data that is none of the four the format defines.
std::optional<png::ChunkType> unknown_critical_chunk(const std::vector<png::Chunk>& chunks) {
    for (const png::Chunk& chunk : chunks) {
        if (chunk.type == png::IDAT) break;
        if (chunk.is_critical() && chunk.type != png::IHDR && chunk.type != png::PLTE &&
            chunk.type != png::IEND) {
            return chunk.type;
        }
    }
    return std::nullopt;
}

struct ZStream {
    z_stream stream{};
    bool ready = false;
    ZStream() { ready = inflateInit(&stream) == Z_OK; }
    ~ZStream() {
        if (ready) inflateEnd(&stream);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
};

// Bytes of filtered image data per row of each pass (one pass unless interlaced).
struct PassRows {
    std::size_t rows = 0;
    std::size_t row_bytes = 0;  // with the filter-type byte
};

std::vector<PassRows> image_data_layout(const spng_ihdr& ihdr) {
    static constexpr std::array<std::array<std::uint32_t, 4>, 7> ADAM7{{{0, 0, 8, 8},
                                                                        {4, 0, 8, 8},
                                                                        {0, 4, 4, 8},
                                                                        {2, 0, 4, 4},
                                                                        {0, 2, 2, 4},
                                                                        {1, 0, 2, 2},
                                                                        {0, 1, 1, 2}}};
    static constexpr std::array<std::uint32_t, 4> WHOLE{0, 0, 1, 1};
    std::size_t channels = 1;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR:
            channels = 3;
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            channels = 2;
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            channels = 4;
            break;
        default:
            break;
    }
    std::vector<PassRows> layout;
    auto add_pass = [&](const std::array<std::uint32_t, 4>& pass) {
        const auto [x0, y0, dx, dy] = pass;
        const std::size_t width = ihdr.width > x0 ? (ihdr.width - x0 + dx - 1) / dx : 0;
        const std::size_t rows = ihdr.height > y0 ? (ihdr.height - y0 + dy - 1) / dy : 0;
        if (width == 0 || rows == 0) return;
        layout.push_back({rows, 1 + (width * channels * ihdr.bit_depth + 7) / 8});
    };
    if (ihdr.interlace_method == SPNG_INTERLACE_ADAM7) {
        for (const auto& pass : ADAM7) add_pass(pass);
    } else {
        add_pass(WHOLE);
    }
    return layout;
}

// The library reports a broken image data stream with one code. Inflating the same stream
// here gives the name of the inflate failure, or the first bad row filter.
std::string describe_image_data_fault(int code, std::span<const std::uint8_t> png,
                                      const std::vector<png::Chunk>& chunks,
                                      const spng_ihdr& ihdr) {
    const std::optional<std::size_t> first = png::first_image_data(chunks);
    if (!first) return "IDAT or fdAT chunk is missing.";
    const std::size_t end = png::end_of_first_image_data(chunks, *first);

    const std::vector<PassRows> layout = image_data_layout(ihdr);
    std::size_t expected = 0;
    for (const PassRows& pass : layout) expected += pass.rows * pass.row_bytes;

    std::vector<std::uint8_t> data(expected);
    ZStream z;
    z.stream.next_out = data.data();
    z.stream.avail_out = static_cast<uInt>(data.size());
    std::string inflate_failure;
    for (std::size_t i = *first; i < end && inflate_failure.empty(); ++i) {
        z.stream.next_in = const_cast<Bytef*>(png.data() + chunks[i].offset + 8);
        z.stream.avail_in = chunks[i].length;
        while (z.stream.avail_in > 0 && z.stream.avail_out > 0) {
            const int result = inflate(&z.stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END) break;
            if (result != Z_OK && result != Z_BUF_ERROR) {
                inflate_failure = z.stream.msg ? z.stream.msg : "need dictionary";
                break;
            }
        }
        if (z.stream.avail_out == 0) break;
    }
    const std::size_t produced = expected - z.stream.avail_out;

    if (code == SPNG_EFILTER) {
        std::size_t position = 0;
        for (const PassRows& pass : layout) {
            for (std::size_t row = 0; row < pass.rows && position < produced; ++row) {
                if (data[position] > 4) {
                    return "Unknown filter method " + std::to_string(data[position]) + ".";
                }
                position += pass.row_bytes;
            }
        }
    }
    if (!inflate_failure.empty()) return "Corrupt deflate stream. " + inflate_failure;
    if (code == SPNG_EIDAT_TOO_SHORT || produced < expected) {
        for (std::size_t i = end; i < chunks.size(); ++i) {
            if (chunks[i].type == png::IDAT) {
                return "Unexpected restart of " + png::describe_chunk_type(png::IDAT) +
                       " chunk sequence";
            }
        }
        return "IDAT or fDAT chunk does not have enough data for image.";
    }
    return "Corrupt deflate stream. unexplained inflate failure";
}

// Words for a failure of the decoding library.
std::string describe_failure(int code, std::span<const std::uint8_t> png, const spng_ihdr* ihdr) {
    const std::vector<png::Chunk> chunks = png::list_chunks(png);
    switch (code) {
        case SPNG_IO_EOF:
        case SPNG_EOF:
        case SPNG_ECHUNK_STDLEN:  // a chunk longer than any file that passes the size check
            return "unexpected end of file";
        case SPNG_ECHUNK_CRC:
            return png::describe_first_crc_fault(chunks, chunks.size())
                .value_or("unexpected end of file");
        case SPNG_EIHDR_SIZE:
        case SPNG_ENOIHDR:
            if (!chunks.empty() && chunks.front().type != png::IHDR) {
                return png::describe_chunk_type(chunks.front().type) +
                       " chunk appeared before IHDR chunk";
            }
            if (!chunks.empty() && chunks.front().length < 13) {
                return "Chunk is too short: " + png::describe_chunk_type(png::IHDR);
            }
            return "Invalid image dimensions";
        case SPNG_EWIDTH:
        case SPNG_EHEIGHT:
        case SPNG_EBIT_DEPTH:
        case SPNG_ECOLOR_TYPE:
        case SPNG_ECOMPRESSION_METHOD:
        case SPNG_EFILTER_METHOD:
        case SPNG_EINTERLACE_METHOD:
            return describe_header_fault(read_header_fields(png));
        case SPNG_ECHUNK_POS:
        case SPNG_EDUP_PLTE:
            return describe_misplaced_chunk(chunks);
        case SPNG_ECHUNK_SIZE:  // only a critical chunk's size fails the decoding: PLTE's
            return "Chunk is too short: " + png::describe_chunk_type(png::PLTE);
        case SPNG_ECHUNK_UNKNOWN_CRITICAL: {
            // A critical chunk that is not understood cannot be skipped; its type, with the
            // critical flag, names the cause.
            const auto type = unknown_critical_chunk(chunks).value_or(png::IDAT);
            return "Chunk " + png::describe_chunk_type(type) + " is invalid before PLTE chunk.";
        }
        case SPNG_ENOPLTE:
            return "Missing palette of indexed image.";
        case SPNG_EOI:
            return "End of image has been reached";
        case SPNG_EIDAT_TOO_SHORT:
        case SPNG_EIDAT_STREAM:
        case SPNG_EZLIB:
        case SPNG_EFILTER:
            if (ihdr) return describe_image_data_fault(code, png, chunks, *ihdr);
            return "Corrupt deflate stream. unexplained inflate failure";
        default:
            // Chunk and memory limits, and allocation failures.
            return "limits are exceeded";
    }
}

bool has_trns(spng_ctx* ctx, spng_trns& trns) {
    return spng_get_trns(ctx, &trns) == 0;
}

}  // namespace

std::vector<std::uint8_t> grey_to_rgba(std::span<const std::uint8_t> grey) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(grey.size() * 4);
    for (std::uint8_t g : grey) rgba.insert(rgba.end(), {g, g, g, 255});
    return rgba;
}

std::vector<std::uint8_t> grey_alpha_to_rgba(std::span<const std::uint8_t> grey_alpha) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(grey_alpha.size() / 2 * 4);
    for (std::size_t i = 0; i + 1 < grey_alpha.size(); i += 2) {
        const std::uint8_t g = grey_alpha[i];
        rgba.insert(rgba.end(), {g, g, g, grey_alpha[i + 1]});
    }
    return rgba;
}

std::vector<std::uint8_t> rgb_to_rgba(std::span<const std::uint8_t> rgb) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(rgb.size() / 3 * 4);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    }
    return rgba;
}

Result<RgbaPicture> decode_icon_png(std::span<const std::uint8_t> png) {
    if (png.size() > MAX_PICTURE_BYTES) return Err(std::string(PICTURE_TOO_LARGE));
    if (png.size() < SIGNATURE.size() ||
        !std::equal(SIGNATURE.begin(), SIGNATURE.end(), png.begin())) {
        return Err("not a PNG");
    }

    SpngContext ctx(spng_ctx_new(0), &spng_ctx_free);
    if (!ctx) return bad_png("limits are exceeded");
    // Ancillary chunks with a bad checksum fail the picture too (by default they are dropped).
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_chunk_limits(ctx.get(), MAX_CHUNK_BYTES, MAX_CHUNK_CACHE_BYTES);
    // No image limits below the format's own: a picture of the wrong size must reach the side
    // check below and be refused with its real width and height.
    spng_set_png_buffer(ctx.get(), png.data(), png.size());

    // The header and every chunk up to the first image data.
    if (const int code = spng_decode_chunks(ctx.get()); code != 0) {
        return bad_png(describe_failure(code, png, nullptr));
    }
    if (has_second_palette(png::list_chunks(png))) return bad_png(appears_twice(png::PLTE));
    spng_ihdr ihdr{};
    if (const int code = spng_get_ihdr(ctx.get(), &ihdr); code != 0) {
        return bad_png(describe_failure(code, png, nullptr));
    }
    if (ihdr.width != ihdr.height || ihdr.width < MIN_ICON_SIDE || ihdr.width > MAX_ICON_SIDE) {
        return Err("picture must be square, " + std::to_string(MIN_ICON_SIDE) + " to " +
                   std::to_string(MAX_ICON_SIDE) + " px, got " + std::to_string(ihdr.width) +
                   "\u00D7" + std::to_string(ihdr.height));
    }

    // Pick the library's output closest to the file's own samples; palettes always expand.
    spng_trns trns{};
    bool apply_trns = ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE_ALPHA &&
                      ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA &&
                      has_trns(ctx.get(), trns);
    if (apply_trns && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && ihdr.bit_depth <= 8 &&
        (trns.gray & 0xFF) > (1u << ihdr.bit_depth) - 1) {
        // Grey samples of 8 bits or fewer are compared with the tRNS value's low byte. The
        // library masks that byte down to the sample depth, which would make a value no
        // sample can reach match some samples: such a tRNS makes nothing transparent.
        apply_trns = false;
    }
    enum class Output { grey, grey_alpha, rgb, rgba };
    Output output = Output::rgba;
    int format = SPNG_FMT_RGBA8;
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && ihdr.bit_depth <= 8) {
        output = apply_trns ? Output::grey_alpha : Output::grey;
        format = apply_trns ? SPNG_FMT_GA8 : SPNG_FMT_G8;
    } else if ((ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ||
                ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) &&
               !apply_trns) {
        output = Output::rgb;
        format = SPNG_FMT_RGB8;
    }

    std::size_t size = 0;
    if (const int code = spng_decoded_image_size(ctx.get(), format, &size); code != 0) {
        return bad_png(describe_failure(code, png, &ihdr));
    }
    std::vector<std::uint8_t> samples(size, 0);
    if (const int code = spng_decode_image(ctx.get(), samples.data(), samples.size(), format,
                                           apply_trns ? SPNG_DECODE_TRNS : 0);
        code != 0) {
        return bad_png(describe_failure(code, png, &ihdr));
    }
    // The library stops reading once the picture is complete; the checksums of the image data
    // chunks it did not need to finish are checked here.
    {
        const std::vector<png::Chunk> chunks = png::list_chunks(png);
        if (const auto first = png::first_image_data(chunks)) {
            const std::size_t end = png::end_of_first_image_data(chunks, *first);
            if (auto fault = png::describe_first_crc_fault(chunks, end)) {
                return bad_png(std::move(*fault));
            }
        }
    }

    RgbaPicture picture;
    picture.side = ihdr.width;
    switch (output) {
        case Output::grey:
            picture.bytes = grey_to_rgba(samples);
            break;
        case Output::grey_alpha:
            picture.bytes = grey_alpha_to_rgba(samples);
            break;
        case Output::rgb:
            picture.bytes = rgb_to_rgba(samples);
            break;
        case Output::rgba:
            picture.bytes = std::move(samples);
            break;
    }
    if (picture.bytes.size() != std::size_t{picture.side} * picture.side * 4) {
        return bad_png("short picture");
    }
    return picture;
}

}  // namespace corvela::app_icon
