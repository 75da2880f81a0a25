// Peak memory of an update download: the package of N MB is fetched from a local HTTPS site
// and its signature verified, as at start-up. The figure that matters is the process's peak
// resident size against the package size; see README.md for the recorded results.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures.h"
#include "resident_memory.h"
#include "test_https_server.h"
#include "updater/updater.h"

namespace {

using corvela::PackageIdentity;
using corvela::parse_version;
using corvela::UpdaterSettings;
using corvela::updater::ReleaseOffer;
using corvela::updater::Updater;
using corvela::updater::UpdaterOptions;
using corvela::updater::testing::base64;
using corvela::updater::testing::read_text;
using corvela::updater::testing::reset_peak_resident;
using corvela::updater::testing::resident_bytes;
using corvela::updater::testing::TestHttpsServer;

constexpr std::size_t kMegabyte = 1'000'000;

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Random bytes written a megabyte at a time, so the bench never holds the package itself.
void write_package(const std::filesystem::path& path, std::size_t bytes) {
    std::ofstream file(path, std::ios::binary);
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(kMegabyte / sizeof(std::uint64_t));
    for (std::size_t written = 0; written < bytes; written += kMegabyte) {
        for (std::uint64_t& word : block) word = random();
        file.write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(std::min(kMegabyte, bytes - written)));
    }
}

void BM_DownloadPeakMemory(benchmark::State& state) {
    const std::size_t package_bytes = static_cast<std::size_t>(state.range(0)) * kMegabyte;
    TestHttpsServer server;
    const std::filesystem::path package = server.site_file("/pkg/package.bin");
    write_package(package, package_bytes);

    // A key pair of the bench's own, and the package's signature made with it, kept in the
    // server's folder beside the served site (which is DIR/site/pkg/package.bin).
    const std::filesystem::path keys = package.parent_path().parent_path().parent_path();
    const std::string pub = (keys / "bench.pub").string();
    const std::string key = (keys / "bench.key").string();
    const std::string sig = (keys / "package.minisig").string();
    run("minisign -G -W -p '" + pub + "' -s '" + key + "' >/dev/null");
    run("minisign -S -s '" + key + "' -m '" + package.string() + "' -x '" + sig +
        "' -t 'version:1.2.3' >/dev/null");

    UpdaterSettings settings;
    settings.pubkey = base64(read_text(pub));
    UpdaterOptions options;  // the program's own limits
    options.ca_file = server.ca_file();
    auto updater =
        Updater::create(settings, PackageIdentity{"Corvela", *parse_version("1.0.0")}, options);
    if (!updater) throw std::runtime_error(updater.error());
    ReleaseOffer offer;
    offer.version = *parse_version("1.2.3");
    offer.version_text = "1.2.3";
    offer.download_url = server.url("/pkg/package.bin");
    offer.signature = base64(read_text(sig));

    // The TLS library's one-time set-up belongs to the process, not to the download.
    server.put("/warm-up", "x");
    (void)corvela::updater::HttpClient({"bench", server.ca_file()})
        .get(server.url("/warm-up"), {}, {1024});

    double peak = 0;
    double growth = 0;
    for (auto _ : state) {
        reset_peak_resident();
        const std::size_t before = resident_bytes("VmRSS:").value_or(0);
        auto downloaded = updater->download_package(offer);
        if (!downloaded || downloaded->size() != package_bytes) {
            state.SkipWithError(downloaded ? "the package has the wrong size"
                                           : downloaded.error().c_str());
            return;
        }
        const std::size_t high_water = resident_bytes("VmHWM:").value_or(0);
        peak = double(high_water) / double(package_bytes);
        growth = double(high_water - before) / double(package_bytes);
    }
    // Peak resident size of the whole process, and its growth during the download, each as
    // a multiple of the package size.
    state.counters["peak_x"] = peak;
    state.counters["growth_x"] = growth;
}
BENCHMARK(BM_DownloadPeakMemory)
    ->Arg(32)
    ->Arg(300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
