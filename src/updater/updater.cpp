/*
 * Runs an update in three steps that pass a ReleaseOffer along. check_for_update asks each
 * configured endpoint for a release manifest and offers its release when it is newer, or merely
 * different when downgrades are allowed. download_package fetches the offered package and accepts
 * it only after its minisign signature and signed version check out against the built-in key.
 * install_update writes the verified bytes through an InstallerLauncher, builds the platform's
 * installer command, launches it and exits. The Updater holds the settings, the parsed key and one
 * HTTP client whose user agent names the running version.
 */
#include "updater/updater.h"

#include <cstdlib>

#include "updater/endpoint.h"
#include "updater/installer.h"
#include "updater/release_manifest.h"

namespace corvela::updater {
namespace {

// Only 2xx counts; callers test for 204 before this.
bool is_success(long status) {
    return status >= 200 && status < 300;
}

// Both requests share the timeouts; only the body cap differs, the manifest cap or the package
// cap.
HttpLimits http_limits(const UpdaterLimits& limits, std::size_t max_body_bytes) {
    return {max_body_bytes, limits.connect_timeout, limits.stall_timeout};
}

// A path as UTF-8 text, which the installer launch expects on every system.
std::string path_text(const std::filesystem::path& path) {
    // u8string holds char8_t; copying into std::string keeps every byte unchanged.
    std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace

// A signed text that parses as a version is compared by value, so "v1.2.0" matches an offer of
// 1.2.0; other texts must equal the offer's version text exactly.
bool signed_version_matches(std::string_view signed_version, const ReleaseOffer& offer) {
    Result<SemVer> parsed = parse_version(without_leading_v(signed_version));
    if (!parsed) return signed_version == offer.version_text;
    return *parsed == offer.version;
}

// client_ is built from user_agent_, and user_agent_ from package_, so these members must be
// declared in that order to be initialized before use.
Updater::Updater(UpdaterSettings settings, PackageIdentity package, UpdaterOptions options,
                 MinisignPublicKey key)
    : settings_(std::move(settings)),
      package_(std::move(package)),
      options_(std::move(options)),
      key_(key),
      user_agent_("corvela-updater/" + version_text(package_.version)),
      client_(HttpClientOptions{user_agent_, options_.ca_file}) {}

// The key is parsed once here; if it fails no Updater is made, so every Updater holds a parsed
// key.
Result<Updater> Updater::create(const UpdaterSettings& settings, const PackageIdentity& package,
                                UpdaterOptions options) {
    Result<MinisignPublicKey> key = parse_public_key_base64(settings.pubkey);
    if (!key) return Err("the update public key is unusable: " + key.error());
    return Updater(settings, package, std::move(options), *key);
}

Result<std::optional<ReleaseOffer>> Updater::check_for_update() const {
    const std::vector<HttpHeader> headers{{"Accept", "application/json"}};
    // Holds the latest transport or status failure, reported only if no endpoint gives a manifest;
    // with no endpoints the loop is skipped and this text is reported.
    std::string last_failure = "no update endpoint is configured";
    for (const Url& endpoint : settings_.endpoints) {
        std::string address =
            fill_endpoint_placeholders(endpoint.href(), package_.version, options_.target);
        std::optional<Url> url = Url::parse(address);
        // An address that is no URL after its placeholders are filled ends the whole check instead
        // of trying the next endpoint.
        if (!url) return Err("the update endpoint " + address + " is not a URL");

        Result<HttpResponse> response = client_.get(
            url->href(), headers, http_limits(options_.limits, options_.limits.max_manifest_bytes));
        if (!response) {
            // Transport failures move on to the next endpoint.
            last_failure = response.error();
            continue;
        }
        // 204 means no update and ends the check without asking later endpoints.
        if (response->status == 204) return std::optional<ReleaseOffer>{};
        if (!is_success(response->status)) {
            last_failure = url->href() + " answered " + std::to_string(response->status);
            continue;
        }

        const std::vector<std::uint8_t>& body = response->body;
        Result<ReleaseManifest> manifest = parse_release_manifest(
            std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        // A bad manifest ends the check; only transport and status failures fall through to the
        // next endpoint.
        if (!manifest) return Err(manifest.error());

        std::strong_ordering order = compare_with_build(manifest->version, package_.version);
        // With downgrades allowed, any different version is offered, such as 1.9.0 while 2.0.0
        // runs; otherwise only a greater one; an equal version is never offered.
        bool offered = settings_.allow_downgrades ? order != std::strong_ordering::equal
                                                  : order == std::strong_ordering::greater;
        if (!offered) return std::optional<ReleaseOffer>{};

        Result<ReleasePlatformEntry> entry = choose_platform(*manifest, options_.target);
        // A manifest without a package for this build is an error, not "no update".
        if (!entry) return Err(entry.error());
        return std::optional<ReleaseOffer>{ReleaseOffer{
            manifest->version,
            version_text(manifest->version),
            std::move(manifest->notes),
            std::move(manifest->pub_date),
            entry->url.href(),
            std::move(entry->signature),
        }};
    }
    return Err("no update endpoint gave a release manifest: " + last_failure);
}

Status Updater::check_signed_version(const MinisignSignature& signature,
                                     const ReleaseOffer& offer) const {
    std::optional<std::string> signed_version = signed_version_field(signature.trusted_comment);
    if (!signed_version) {
        if (settings_.require_signed_version) return Err("the signature names no version");
        return {};
    }
    if (!signed_version_matches(*signed_version, offer)) {
        return Err("the signature is for version " + *signed_version + ", not " +
                   offer.version_text);
    }
    return {};
}

Result<std::vector<std::uint8_t>> Updater::download_package(const ReleaseOffer& offer) const {
    // The signature is parsed before downloading, so an unusable one costs no download.
    Result<MinisignSignature> signature = parse_signature_base64(offer.signature);
    if (!signature) return Err("the package signature is unusable: " + signature.error());

    const std::vector<HttpHeader> headers{{"Accept", "application/octet-stream"}};
    Result<HttpResponse> response =
        client_.get(offer.download_url, headers,
                    http_limits(options_.limits, options_.limits.max_package_bytes));
    if (!response) return Err(response.error());
    if (!is_success(response->status)) {
        return Err(offer.download_url + " answered " + std::to_string(response->status));
    }

    // The whole body is verified before any of it is returned.
    Status verified = verify_minisign(key_, *signature, response->body);
    if (!verified) return Err("the package does not verify: " + verified.error());
    // Checked after verify_minisign, because the trusted comment is vouched for only once its
    // global signature has verified.
    Status version = check_signed_version(*signature, offer);
    if (!version) return Err(version.error());
    return std::move(response->body);
}

Status Updater::install_update(const ReleaseOffer& /*offer*/, std::vector<std::uint8_t> package,
                               InstallerLauncher& launcher) const {
    Result<PackageKind> kind = package_kind(package);
    if (!kind) return Err(kind.error());
    // A ZIP is replaced by the installer inside it, capped by the same package limit, and that
    // installer's kind is then checked like a direct package.
    if (*kind == PackageKind::ZipArchive) {
        Result<UnpackedInstaller> unpacked =
            unpack_zip_installer(package, options_.limits.max_package_bytes);
        if (!unpacked) return Err(unpacked.error());
        kind = unpacked->kind;
        package = std::move(unpacked->bytes);
    }

#ifdef _WIN32
    if (*kind != PackageKind::WindowsExecutable && *kind != PackageKind::MsiPackage) {
        return Err("the update package is no Windows installer");
    }
    // The file name's extension follows the kind the bytes were found to be.
    const char* file_name = *kind == PackageKind::MsiPackage ? "installer.msi" : "installer.exe";
#else
    if (*kind != PackageKind::LinuxExecutable) {
        return Err("the update package is no Linux installer");
    }
    const char* file_name = "installer";
#endif

    Result<std::filesystem::path> path = launcher.write_installer(file_name, package);
    if (!path) return Err(path.error());
    const std::vector<std::string> own_arguments = launcher.own_arguments();
    // Defaults apply when the settings have no Windows section; the Linux command also gets these
    // installer arguments, since its installer takes the same switches.
    const WindowsUpdaterSettings windows = settings_.windows.value_or(WindowsUpdaterSettings{});

#ifdef _WIN32
    // With SYSTEMROOT unset, msiexec_path falls back to plain "msiexec.exe".
    const char* system_root = std::getenv("SYSTEMROOT");
    InstallerCommand command = windows_installer_command(
        *kind, settings_.install_mode(), path_text(*path), own_arguments, windows.installer_args,
        system_root ? std::optional<std::string>(system_root) : std::nullopt);
#else
    InstallerCommand command = linux_installer_command(settings_.install_mode(), path_text(*path),
                                                       own_arguments, windows.installer_args);
#endif

    Status launched = launcher.launch(command.program, command.arguments);
    // A failed launch returns without exiting, so the program keeps running.
    if (!launched) return launched;
    // After a successful launch the process exits so the installer can replace it.
    launcher.exit_for_installer();
    __builtin_unreachable();  // a virtual call does not carry [[noreturn]] to the compiler
}

}  // namespace corvela::updater
