/*
 * Linux launcher that writes an update's installer into a fresh mkdtemp folder, starts it with
 * posix_spawn in a new session, and reads this process's own arguments from /proc. Fd and
 * SpawnObject release descriptors and spawn objects on every early return. write_installer returns
 * an absolute path to a file of mode 0700 that launch can run.
 */
#include "platform/installer_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/io_error.h"

// The process environment, handed unchanged to the installer.
extern char** environ;

namespace corvela {
namespace {

std::string os_error(const std::string& what, int code) {
    return what + ": " + io_error_text(code);
}

// Owns a file descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // release hands the descriptor out without closing it, so write_installer can check close's
    // result and the destructor does not close it a second time.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Owns one of posix_spawn's attribute objects between its init and destroy calls.
template <class T, int (*Init)(T*), int (*Destroy)(T*)>
class SpawnObject {
  public:
    // Destroy runs only when Init succeeded; callers check ok() before using the object.
    SpawnObject() { ok_ = Init(&object_) == 0; }
    ~SpawnObject() {
        if (ok_) Destroy(&object_);
    }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;
    bool ok() const { return ok_; }
    T* get() { return &object_; }

  private:
    T object_;
    bool ok_ = false;
};
using SpawnAttributes =
    SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;
using SpawnFileActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                     posix_spawn_file_actions_destroy>;

class LinuxInstallerLauncher final : public InstallerLauncher {
  public:
    Result<std::filesystem::path> write_installer(std::string_view file_name,
                                                  std::span<const std::uint8_t> bytes) override {
        // Rejects names that would leave the new folder or name it, such as "../x" or "..".
        if (file_name.empty() || file_name.find('/') != std::string_view::npos ||
            file_name == "." || file_name == "..") {
            return Err("invalid installer file name");
        }
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = "/tmp";
        // mkdtemp replaces the trailing XXXXXX in place, so folder then holds the created path.
        std::string folder = (base / "corvela-update-XXXXXX").string();
        // mkdtemp makes the folder with mode 0700: nobody else can reach the installer.
        if (::mkdtemp(folder.data()) == nullptr) {
            return Err(os_error("cannot create a folder for the installer", errno));
        }
        std::filesystem::path path = std::filesystem::path(folder) / std::string(file_name);
        // O_EXCL and O_NOFOLLOW refuse an existing file or link at the path; O_CLOEXEC keeps the
        // descriptor out of spawned programs.
        Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700));
        if (fd.get() < 0) return Err(os_error("cannot write the installer", errno));
        std::size_t written = 0;
        // write may store fewer bytes than asked: with 3000 of 5000 written, the next call writes
        // the remaining 2000 from offset 3000, and EINTR retries.
        while (written < bytes.size()) {
            ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Err(os_error("cannot write the installer", errno));
            written += static_cast<std::size_t>(n);
        }
        // The umask may have narrowed the mode given to open.
        if (::fchmod(fd.get(), 0700) != 0 || ::fsync(fd.get()) != 0) {
            return Err(os_error("cannot write the installer", errno));
        }
        // A failing close can still mean lost data, so its result is checked too.
        if (::close(fd.release()) != 0) return Err(os_error("cannot write the installer", errno));
        return path;
    }

    Status launch(const std::string& program, const std::vector<std::string>& arguments) override {
        // posix_spawn takes non-const char pointers, so the program and arguments are copied into
        // writable strings that live past the call; argv ends with a null pointer.
        std::vector<char*> argv;
        std::string program_copy = program;
        argv.push_back(program_copy.data());
        std::vector<std::string> argument_copies = arguments;
        for (std::string& argument : argument_copies) argv.push_back(argument.data());
        argv.push_back(nullptr);

        SpawnAttributes attributes;
        SpawnFileActions actions;
        if (!attributes.ok() || !actions.ok()) return Err("cannot prepare the installer's start");
        // Its own session, so it outlives this process and its terminal; none of this
        // process's open files beyond the standard three.
        if (posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID) != 0 ||
            posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0) {
            return Err("cannot prepare the installer's start");
        }
        pid_t pid = 0;
        // posix_spawn returns its error code instead of setting errno; the child is not waited
        // for.
        int code = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                               environ);
        if (code != 0) return Err(os_error("cannot start the installer", code));
        return {};
    }

    std::vector<std::string> own_arguments() override {
        // cmdline holds NUL-terminated arguments: "app\0--x\0" gives app and --x, and an
        // unreadable file gives none.
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            arguments.emplace_back(all, start, end - start);
            start = end + 1;
        }
        if (!arguments.empty()) arguments.erase(arguments.begin());  // the program itself
        return arguments;
    }
};

}  // namespace

std::unique_ptr<InstallerLauncher> system_installer_launcher() {
    return std::make_unique<LinuxInstallerLauncher>();
}

}  // namespace corvela
