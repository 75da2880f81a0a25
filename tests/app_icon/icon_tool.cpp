// A command-line face of the branding core, so that reference checks written in Python can
// drive it with their own pictures.
//   icon_tool resample IN.rgba SOURCE_SIDE SIDE OUT.rgba
//   icon_tool icon IN.png OUT.ico      (prints the icon file's name, or the decoding error)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app_icon/icon_file.h"
#include "app_icon/png_decode.h"
#include "app_icon/resample.h"

namespace {

using corvela::app_icon::RgbaPicture;

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty vector, not an
// error. Resample then rejects it by size, and the PNG decoder reports it as not a PNG.
std::vector<std::uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the stream's state after the write, so a file that could not be opened and a failed
// write both give false.
bool write_all(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage() {
    std::cerr << "usage: icon_tool resample IN.rgba SOURCE_SIDE SIDE OUT.rgba\n"
                 "       icon_tool icon IN.png OUT.ico\n";
    // Exit status 2 means a usage or input error. Status 1 means a failed decode, icon build or
    // write, and 0 means success.
    return 2;
}

int resample(int argc, char** argv) {
    if (argc != 6) return usage();
    // The source side comes from the command line, and the bytes are whatever the file holds. Both
    // are checked together on the next line.
    RgbaPicture source{read_all(argv[2]), static_cast<std::uint32_t>(std::stoul(argv[3]))};
    // A square RGBA picture needs exactly side × side × 4 bytes, so side 16 needs 1024 bytes. Side
    // 0 is refused outright, because zero bytes would otherwise pass.
    if (source.side == 0 || source.bytes.size() != std::size_t{source.side} * source.side * 4) {
        std::cerr << "input is not a square RGBA picture of that side\n";
        return 2;
    }
    const auto side = static_cast<std::uint32_t>(std::stoul(argv[4]));
    return write_all(argv[5], corvela::app_icon::resample_rgba(source, side).bytes) ? 0 : 1;
}

int icon(int argc, char** argv) {
    if (argc != 4) return usage();
    // Decoding gives either the picture or an error text. The text goes to standard output so that
    // the Python checks can compare it with what they expect.
    auto picture = corvela::app_icon::decode_icon_png(read_all(argv[2]));
    if (!picture) {
        std::cout << picture.error() << "\n";
        return 1;
    }
    auto file = corvela::app_icon::build_icon_file(*picture);
    if (!file) {
        std::cout << file.error() << "\n";
        return 1;
    }
    // The icon file's name is printed only after its bytes have been written. A failed write
    // prints nothing and exits with 1.
    if (!write_all(argv[3], *file)) return 1;
    std::cout << corvela::app_icon::icon_file_name(*file) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // Each command checks its own argument count and falls back to the usage text if the count is
    // wrong.
    if (command == "resample") return resample(argc, argv);
    if (command == "icon") return icon(argc, argv);
    return usage();
}
