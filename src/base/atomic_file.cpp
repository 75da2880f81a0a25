#include "base/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "base/io_error.h"

namespace corvela {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the error, since a failed close can mean lost data.
    int close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    void keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Err(io_error_text(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

int sync_to_disk(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes) {
    return write_file_atomically(path, bytes, sync_to_disk);
}

Status write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                             const FileSync& sync) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // A fresh name in the same folder, so no other writer holds it and the rename stays
    // on one file system. O_EXCL refuses a name that exists already.
    std::random_device random;
    std::string temporary_name;
    int created = -1;
    for (int attempt = 0; attempt < 16 && created < 0; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
        temporary_name = (folder / ("." + path.filename().string() + ".tmp-" + suffix)).string();
        created = ::open(temporary_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST) break;
    }
    FileDescriptor fd(created);
    if (!fd.valid()) return Err(io_error_text(errno));
    TemporaryFile temporary(temporary_name);
    if (auto written = write_all(fd.get(), bytes); !written) return written;
    // The data must be on disk before the new name points at it, or a crash could leave the
    // target empty; a failed flush keeps the old file.
    if (int error = sync(fd.get()); error != 0) return Err(io_error_text(error));
    if (int error = fd.close(); error != 0) return Err(io_error_text(error));
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) return Err(io_error_text(errno));
    temporary.keep();
    return {};
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    return write_file_atomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path,
                                                  std::size_t max_bytes) {
    auto prefix = read_file_prefix(path, max_bytes);
    if (!prefix) return Err(std::move(prefix).error());
    if (!prefix->complete) {
        return Err("file " + path.string() + " is larger than " + std::to_string(max_bytes) +
                   " bytes");
    }
    return std::move(prefix->bytes);
}

Result<FilePrefix> read_file_prefix(const std::filesystem::path& path, std::size_t max_bytes) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return Err(io_error_text(errno));
    FilePrefix prefix;
    std::uint8_t buffer[64 * 1024];
    // One byte past the limit tells a longer file from one of exactly `max_bytes`.
    while (prefix.bytes.size() <= max_bytes) {
        const std::size_t wanted = std::min(sizeof buffer, max_bytes + 1 - prefix.bytes.size());
        const ssize_t count = ::read(fd.get(), buffer, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            return Err(io_error_text(errno));
        }
        if (count == 0) break;
        prefix.bytes.insert(prefix.bytes.end(), buffer, buffer + count);
    }
    if (prefix.bytes.size() > max_bytes) {
        prefix.bytes.resize(max_bytes);
        prefix.complete = false;
    }
    return prefix;
}

}  // namespace corvela
