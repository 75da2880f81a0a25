// The ZIP reader on archives built here, entry by entry, so that each header field can lie.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resident_memory.h"
#include "updater/zip_reader.h"

namespace corvela::updater {
namespace {

// Archive sizes, entry claims and reader limits below are multiples of this.
constexpr std::size_t kMiB = 1024 * 1024;

// One archive entry. The local header and the central directory record are both written from these
// fields, so a false crc or unpacked_size appears the same in both places.
struct Entry {
    std::string name;
    std::uint16_t method;  // 0 stored, 8 deflated
    // Placed after the local header exactly as given. Its length becomes the stated packed size,
    // so it can be cut or mismatched freely.
    std::vector<std::uint8_t> packed;
    // Written as given into both headers. The reader's checksum test sees whatever this holds.
    std::uint32_t crc;
    std::uint32_t unpacked_size;  // as the headers state it
};

// Little-endian, low byte first: 0x0201 becomes 01 02. Any bits above the low 16 are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}
// Two put16 calls, low half first, giving a 4-byte little-endian value.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Builds a one-entry archive in three parts: the local header with name and data at offset 0, one
// central directory record, and the end record. Flags are 0, so no data descriptor follows the
// data, and the only sizes are those in the headers.
std::vector<std::uint8_t> zip_of(const Entry& entry) {
    const auto name_length = static_cast<std::uint32_t>(entry.name.size());
    const auto packed_size = static_cast<std::uint32_t>(entry.packed.size());
    // The fields that both headers share, from flags to extra-field length. Both headers get them
    // in the same order from the same lambda, so they always agree.
    auto sizes = [&](std::vector<std::uint8_t>& out) {
        put16(out, 0);  // flags
        put16(out, entry.method);
        put32(out, 0);  // time and date
        put32(out, entry.crc);
        put32(out, packed_size);
        put32(out, entry.unpacked_size);
        put16(out, name_length);
        put16(out, 0);  // extra field
    };
    std::vector<std::uint8_t> zip;
    put32(zip, 0x04034b50);
    put16(zip, 20);
    sizes(zip);
    zip.insert(zip.end(), entry.name.begin(), entry.name.end());
    zip.insert(zip.end(), entry.packed.begin(), entry.packed.end());

    // The central directory starts right after the entry's data; the end record needs this offset.
    const auto directory = static_cast<std::uint32_t>(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, 20);
    put16(zip, 20);
    sizes(zip);
    put16(zip, 0);  // comment
    put16(zip, 0);  // disk
    put16(zip, 0);  // internal attributes
    put32(zip, 0);  // external attributes
    // The offset is 0 because the local header is the first thing written.
    put32(zip, 0);  // local header offset
    zip.insert(zip.end(), entry.name.begin(), entry.name.end());
    // 46 fixed bytes plus the name, so 51 for "a.exe".
    const auto directory_size = static_cast<std::uint32_t>(zip.size()) - directory;

    put32(zip, 0x06054b50);
    // One 32-bit zero covers both 16-bit disk numbers.
    put32(zip, 0);  // disks
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, directory_size);
    put32(zip, directory);
    put16(zip, 0);  // comment
    return zip;
}

// Raw deflate (negative window bits, so no zlib header or trailer), as method 8 entries hold it.
// deflateBound sizes the buffer so one Z_FINISH call completes. EXPECT_EQ is used here because
// ASSERT_* can only return from void functions.
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& data) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Trims the buffer to the bytes actually produced.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// CRC-32 seeded with 0. Empty data yields 0, which is why the "empty" case states a crc of 0.
std::uint32_t crc_of(const std::vector<std::uint8_t>& data) {
    return crc32(0L, data.data(), static_cast<uInt>(data.size()));
}

// Bytes that deflate well but are no single repeated value.
std::vector<std::uint8_t> patterned(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    // Each value repeats for 7 bytes and cycles through 251 values: bytes 0..6 are 0, 7..13 are 1,
    // and the pattern restarts at byte 1757.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i / 7) % 251);
    return data;
}

// Accepts every name, so unzip_first takes the first entry.
bool any_name(std::string_view) {
    return true;
}

TEST(ZipReaderTest, EntriesUnpackOnlyToTheirStatedSize) {
    // The extra 17 bytes keep the size off a round multiple.
    const std::vector<std::uint8_t> big = patterned(3 * kMiB + 17);
    const std::vector<std::uint8_t> small = patterned(100'000);
    const std::vector<std::uint8_t> hello{'h', 'e', 'l', 'l', 'o'};
    // The first half of a valid stream. Its headers still claim the full size and the checksum of
    // big, so inflating must run out early.
    std::vector<std::uint8_t> cut = deflated(big);
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        Entry entry;
        std::size_t max_bytes;
        std::optional<std::vector<std::uint8_t>> expected;  // nothing: refused
        const char* error_has;
    };
    // At the limit: the entry states 99,999 and the limit is 99,999, so the size check passes, but
    // inflating yields 100,000 bytes. Over the limit: a stated 100,000 against a limit of 99,999
    // is refused as too large.
    const std::vector<Case> cases{
        {"deflated over several growth steps",
         {"a.exe", 8, deflated(big), crc_of(big), std::uint32_t(big.size())},
         512 * kMiB,
         big,
         ""},
        {"stored", {"a.exe", 0, small, crc_of(small), 100'000}, 100'000, small, ""},
        {"empty", {"a.exe", 8, deflated({}), 0, 0}, 100, std::vector<std::uint8_t>{}, ""},
        {"claims far more than it holds",
         {"a.exe", 8, deflated(hello), crc_of(hello), 512 * kMiB},
         512 * kMiB,
         std::nullopt,
         "does not unpack to its stated size"},
        {"claims a quarter of what it holds",
         {"a.exe", 8, deflated(small), crc_of(small), 25'000},
         512 * kMiB,
         std::nullopt,
         "does not unpack to its stated size"},
        {"one byte more than it claims, at the limit",
         {"a.exe", 8, deflated(small), crc_of(small), 99'999},
         99'999,
         std::nullopt,
         "does not unpack to its stated size"},
        {"claims more than the limit",
         {"a.exe", 8, deflated(small), crc_of(small), 100'000},
         99'999,
         std::nullopt,
         "is too large"},
        {"cut short",
         {"a.exe", 8, cut, crc_of(big), std::uint32_t(big.size())},
         512 * kMiB,
         std::nullopt,
         "does not unpack to its stated size"},
        {"wrong checksum",
         {"a.exe", 8, deflated(small), crc_of(small) ^ 1, 100'000},
         512 * kMiB,
         std::nullopt,
         "fails its checksum"},
    };
    for (const Case& c : cases) {
        Result<ZipFile> file = unzip_first(zip_of(c.entry), any_name, c.max_bytes);
        if (!c.expected) {
            ASSERT_FALSE(file.ok()) << c.name;
            // Only a substring of the error is required, so the wording around it can vary.
            EXPECT_NE(file.error().find(c.error_has), std::string::npos)
                << c.name << ": " << file.error();
            continue;
        }
        ASSERT_TRUE(file.ok()) << c.name << ": " << file.error();
        EXPECT_EQ(file->name, "a.exe") << c.name;
        EXPECT_TRUE(file->bytes == *c.expected) << c.name;
        // The result must hold no spare capacity left over from growing the buffer while
        // inflating.
        EXPECT_EQ(file->bytes.capacity(), file->bytes.size()) << c.name;
    }
}

// A 100-odd-byte archive whose entry claims 512 MiB must not make the reader take that
// memory before inflating has shown it.
TEST(ZipReaderTest, AnEntryThatLiesAboutItsSizeTakesLittleMemory) {
    const std::vector<std::uint8_t> hello{'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> zip =
        zip_of({"setup.exe", 8, deflated(hello), crc_of(hello), 512 * kMiB});
    // About 123 bytes: a 30-byte local header, the 9-byte name and the deflated bytes, a 46+9-byte
    // central record, and a 22-byte end record.
    ASSERT_LT(zip.size(), 200u);

    // The peak is reset first, so the difference of the two readings covers only the unzip_first
    // call.
    testing::reset_peak_resident();
    const std::optional<std::size_t> before = testing::resident_bytes("VmHWM:");
    Result<ZipFile> file = unzip_first(zip, any_name, 512 * kMiB);
    const std::optional<std::size_t> peak = testing::resident_bytes("VmHWM:");

    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), "the archive entry does not unpack to its stated size");
    // Either reading may be absent; both must exist before they are subtracted.
    ASSERT_TRUE(before && peak);
    // Far below the 512 MiB the entry claims.
    EXPECT_LT(*peak - *before, 16 * kMiB);
}

}  // namespace
}  // namespace corvela::updater
