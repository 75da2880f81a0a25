// How long the icon work takes for the largest accepted picture (1024 x 1024): decoding, the
// seven resamplings and encodings, and the file name. It runs on a worker thread while the site
// waits for nothing, but the start-up re-apply does the same work on every start.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app_icon/icon_file.h"
#include "app_icon/png_decode.h"
#include "app_icon/resample.h"

namespace {

using corvela::app_icon::RgbaPicture;

// Smooth gradients with a soft transparent edge: many colours and partial alpha, like a logo.
RgbaPicture logo_like(std::uint32_t side) {
    RgbaPicture picture{std::vector<std::uint8_t>(std::size_t{side} * side * 4), side};
    std::mt19937 random(1);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            std::uint8_t* p = &picture.bytes[(std::size_t{y} * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / side);
            p[1] = static_cast<std::uint8_t>(y * 255 / side);
            p[2] = static_cast<std::uint8_t>(random() % 8 + 100);
            const std::uint32_t edge = std::min({x, y, side - 1 - x, side - 1 - y});
            p[3] = static_cast<std::uint8_t>(edge >= 32 ? 255 : edge * 8);
        }
    }
    return picture;
}

void BM_BuildIconFileFrom1024(benchmark::State& state) {
    const RgbaPicture picture = logo_like(1024);
    for (auto _ : state) {
        auto file = corvela::app_icon::build_icon_file(picture);
        benchmark::DoNotOptimize(corvela::app_icon::icon_file_name(*file));
    }
}
BENCHMARK(BM_BuildIconFileFrom1024)->Unit(benchmark::kMillisecond);

void BM_DecodeAndBuildIconFileFromPng1024(benchmark::State& state) {
    std::ifstream in(std::string(CORVELA_TEST_DATA_DIR) + "/app_icon/png/side_1024x1024.png",
                     std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
    for (auto _ : state) {
        auto picture = corvela::app_icon::decode_icon_png(png);
        auto file = corvela::app_icon::build_icon_file(*picture);
        benchmark::DoNotOptimize(corvela::app_icon::icon_file_name(*file));
    }
}
BENCHMARK(BM_DecodeAndBuildIconFileFromPng1024)->Unit(benchmark::kMillisecond);

void BM_Resample1024To256(benchmark::State& state) {
    const RgbaPicture picture = logo_like(1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(corvela::app_icon::resample_rgba(picture, 256));
    }
}
BENCHMARK(BM_Resample1024To256)->Unit(benchmark::kMillisecond);

}  // namespace
