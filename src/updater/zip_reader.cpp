/*
 * Finds one wanted entry in a ZIP archive held in memory and returns its unpacked bytes.
 * unzip_first locates the end record by scanning back from the archive's end, walks the central
 * directory from the offset that record gives, and for the first accepted name follows the entry's
 * local header to its data. Stored data is copied as is; deflated data goes through inflate_raw,
 * which grows its output in steps from next_output_size, so a false stated size cannot force a
 * large allocation up front. The result must match the directory's size and CRC-32 before it is
 * returned.
 */
#include "updater/zip_reader.h"

#include <zlib.h>

namespace corvela::updater {
namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;

// Little-endian reads with bounds checks: every offset comes from the archive itself.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Written as two comparisons so offset and length are never added together: with a size of
    // 100, has(90, 20) fails on 20 <= 10, and no length, however large, can wrap a sum.
    bool has(std::size_t offset, std::size_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    // Neither u16 nor u32 checks bounds itself; each caller first shows that the bytes exist, with
    // has or by its own arithmetic.
    std::uint16_t u16(std::size_t at) const { return bytes_[at] | (bytes_[at + 1] << 8); }
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16);
    }
    std::span<const std::uint8_t> slice(std::size_t at, std::size_t length) const {
        return bytes_.subspan(at, length);
    }
    std::size_t size() const { return bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
};

// Scans backwards, so the signature closest to the end of the archive is the one taken.
Result<std::size_t> find_end_record(const Reader& zip) {
    if (zip.size() < kEndRecordSize) return Err("the archive is too short");
    // The end record sits at the end, followed by a comment of at most 65535 bytes.
    std::size_t last = zip.size() - kEndRecordSize;
    std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    // Counts down from last to first inclusive; putting at-- in the test lets the loop reach 0
    // without wrapping. For a 100-byte archive, last is 78 and every start from 78 down to 0 is
    // tried, and each 4-byte read stays within the 22 bytes that follow it.
    for (std::size_t at = last + 1; at-- > first;) {
        if (zip.u32(at) == kEndOfDirectory) return at;
    }
    return Err("the archive has no directory");
}

// Owns a raw-deflate stream: the negative window bits tell zlib that there is no zlib header or
// trailer, which matches how ZIP stores deflate data. The destructor ends the stream on every
// return path of inflate_raw, but only when initialisation succeeded.
struct InflateStream {
    z_stream stream{};
    bool ready = false;
    InflateStream() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~InflateStream() {
        if (ready) inflateEnd(&stream);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

constexpr std::size_t kFirstOutputBytes = 64 * 1024;

// The output's next size. An entry's stated size is only believed as far as inflating has
// shown it: the output doubles, and jumps to the stated size once a quarter of it has come
// out. The copy in each step then never holds more than the stated size in total.
std::size_t next_output_size(std::size_t current, std::size_t stated_size) {
    // For a stated size of 1,000,000 the sizes go 65,536, 131,072, 262,144 and then straight to
    // 1,000,000, because 524,288 already reaches half. Any stated size below 131,072 is used at
    // once.
    std::size_t doubled = current == 0 ? kFirstOutputBytes : current * 2;
    return doubled >= stated_size / 2 ? stated_size : doubled;
}

// Inflates all of packed and fails unless exactly unpacked_size bytes come out. The zeroed stream
// starts with no output room, so the first pass through the loop allocates.
Result<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> packed,
                                              std::size_t unpacked_size) {
    const auto wrong_size = [] {
        return Err("the archive entry does not unpack to its stated size");
    };
    InflateStream inflater;
    if (!inflater.ready) return Err("the decompressor could not start");
    z_stream& stream = inflater.stream;
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());

    std::vector<std::uint8_t> out;
    // Room for one byte past the stated size, which shows an entry that is larger.
    std::uint8_t past_end = 0;
    for (;;) {
        if (stream.avail_out == 0) {
            // total_out counts every byte written so far, which until the spare byte is handed
            // over are exactly the filled bytes of out.
            std::size_t produced = stream.total_out;
            if (produced > unpacked_size) return wrong_size();
            // Once the stated size is filled, inflate gets only the spare byte: if it writes
            // there, total_out passes the stated size and either the next pass or the final check
            // fails.
            if (produced == unpacked_size) {
                stream.next_out = &past_end;
                stream.avail_out = 1;
            } else {
                // Reserved before it is resized, so the old buffer is freed before the new
                // one is touched beyond the copy.
                std::size_t next = next_output_size(out.size(), unpacked_size);
                out.reserve(next);
                out.resize(next);
                // Rebuilt from out.data() each time, because resizing may move the buffer.
                stream.next_out = out.data() + produced;
                stream.avail_out = static_cast<uInt>(out.size() - produced);
            }
        }
        // All input is available from the start, so inflate runs until output room or input runs
        // out, or the stream ends.
        int code = inflate(&stream, Z_NO_FLUSH);
        if (code == Z_STREAM_END) break;
        // Z_BUF_ERROR too: the input ended before the stream did.
        if (code != Z_OK) return wrong_size();
    }
    // Also catches a stream that ends short of the stated size.
    if (stream.total_out != unpacked_size) return wrong_size();
    return out;
}

}  // namespace

Result<ZipFile> unzip_first(std::span<const std::uint8_t> archive,
                            const std::function<bool(std::string_view name)>& wanted,
                            std::size_t max_bytes) {
    Reader zip(archive);
    Result<std::size_t> end = find_end_record(zip);
    if (!end) return Err(end.error());
    // The total entry count sits at offset 10 and the directory start at offset 16 of the end
    // record; both lie inside the 22 bytes that find_end_record guarantees.
    std::size_t entries = zip.u16(*end + 10);
    std::size_t at = zip.u32(*end + 16);

    for (std::size_t i = 0; i < entries; ++i) {
        if (!zip.has(at, kDirectoryEntrySize) || zip.u32(at) != kDirectoryEntry) {
            return Err("the archive's directory is damaged");
        }
        // Fixed fields of the central directory entry; has has already shown that its 46 fixed
        // bytes are present.
        std::uint16_t flags = zip.u16(at + 8);
        std::uint16_t method = zip.u16(at + 10);
        std::uint32_t crc = zip.u32(at + 16);
        std::uint32_t packed_size = zip.u32(at + 20);
        std::uint32_t unpacked_size = zip.u32(at + 24);
        std::size_t name_length = zip.u16(at + 28);
        std::size_t extra_length = zip.u16(at + 30);
        std::size_t comment_length = zip.u16(at + 32);
        std::size_t local = zip.u32(at + 42);
        if (!zip.has(at + kDirectoryEntrySize, name_length)) {
            return Err("the archive's directory is damaged");
        }
        auto name_bytes = zip.slice(at + kDirectoryEntrySize, name_length);
        std::string name(name_bytes.begin(), name_bytes.end());
        // Advanced before the name is tested, so a skipped entry still leads to the next one; the
        // name, extra field and comment lengths all come from this entry.
        at += kDirectoryEntrySize + name_length + extra_length + comment_length;

        // Names ending in a slash are folders. Once an entry is accepted, any problem with it ends
        // the search with an error instead of moving on to later entries.
        if (name.empty() || name.back() == '/' || !wanted(name)) continue;
        if (flags & 0x1) return Err("the archive entry " + name + " is encrypted");
        // 0xFFFFFFFF means the real size is kept in a ZIP64 extra field, which this reader does
        // not read, so such entries are refused.
        if (packed_size == 0xFFFFFFFF || unpacked_size == 0xFFFFFFFF) {
            return Err("the archive entry " + name + " is too large");
        }
        // Checked against the directory's stated size before anything is allocated; inflate_raw
        // then keeps its output to that stated size.
        if (unpacked_size > max_bytes) return Err("the archive entry " + name + " is too large");
        if (!zip.has(local, kLocalHeaderSize) || zip.u32(local) != kLocalHeader) {
            return Err("the archive entry " + name + " is damaged");
        }
        // The data offset uses the local header's own name and extra lengths, which may differ
        // from those in the directory.
        std::size_t data = local + kLocalHeaderSize + zip.u16(local + 26) + zip.u16(local + 28);
        if (!zip.has(data, packed_size)) return Err("the archive entry " + name + " is damaged");
        auto packed = zip.slice(data, packed_size);

        ZipFile file{name, {}};
        // Method 0 is stored and method 8 is deflate.
        if (method == 0) {
            if (packed_size != unpacked_size) {
                return Err("the archive entry " + name + " is damaged");
            }
            file.bytes.assign(packed.begin(), packed.end());
        } else if (method == 8) {
            Result<std::vector<std::uint8_t>> unpacked = inflate_raw(packed, unpacked_size);
            if (!unpacked) return Err(unpacked.error());
            file.bytes = std::move(*unpacked);
        } else {
            return Err("the archive entry " + name + " uses an unsupported compression");
        }
        // zlib's crc32 with a start value of 0 gives the standard CRC-32 that ZIP stores. The size
        // fits uInt because it is at most the 32-bit stated size.
        if (crc32(0L, file.bytes.data(), static_cast<uInt>(file.bytes.size())) != crc) {
            return Err("the archive entry " + name + " fails its checksum");
        }
        return file;
    }
    return Err("the archive holds no wanted file");
}

}  // namespace corvela::updater
