// A command-line face of the branding core, so that reference checks written in Python can
// drive it with their own pictures.
//   icon_tool resample IN.rgba SOURCE_SIDE SIDE OUT.rgba
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app_icon/resample.h"

namespace {

using corvela::app_icon::RgbaPicture;

std::vector<std::uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_all(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage() {
    std::cerr << "usage: icon_tool resample IN.rgba SOURCE_SIDE SIDE OUT.rgba\n";
    return 2;
}

int resample(int argc, char** argv) {
    if (argc != 6) return usage();
    RgbaPicture source{read_all(argv[2]), static_cast<std::uint32_t>(std::stoul(argv[3]))};
    if (source.side == 0 || source.bytes.size() != std::size_t{source.side} * source.side * 4) {
        std::cerr << "input is not a square RGBA picture of that side\n";
        return 2;
    }
    const auto side = static_cast<std::uint32_t>(std::stoul(argv[4]));
    return write_all(argv[5], corvela::app_icon::resample_rgba(source, side).bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "resample") return resample(argc, argv);
    return usage();
}
