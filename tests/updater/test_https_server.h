/*
 * Starts the Python test server as a child process, hands it a new temporary folder, and reads the
 * port it prints as the first line of its stdout. The destructor kills the child and deletes the
 * folder. The folder is the state the test and the server share: the server's CA file, the site
 * tree that `put` and `site_file` fill, and the request log that `requests` reads back. A failed
 * start throws from the constructor, so every accessor runs against a server that has printed a
 * port.
 */
#pragma once
// Runs https_test_server.py for a test: a local HTTPS site on 127.0.0.1 at a free port with
// a certificate from its own CA, whose files the test writes and whose requests it reads.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Handed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace corvela::updater::testing {

class TestHttpsServer {
  public:
    TestHttpsServer() {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array,
        // not a string literal.
        char folder[] = "/tmp/corvela-updater-server-XXXXXX";
        if (!::mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;

        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end, and the child closes its copy of the
        // read end, so only the parent reads the port.
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        std::string script =
            std::string(CORVELA_SOURCE_DIR) + "/tests/updater/https_test_server.py";
        std::vector<std::string> args{"python3", script, folder_.string()};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        if (spawned != 0) throw std::runtime_error("cannot start the test server");

        // fgets blocks until the server prints its first line or its stdout closes. A child that
        // exits first gives EOF, so `read` is false and the port becomes 0.
        FILE* out = ::fdopen(pipe_fds[0], "r");
        char line[32] = {};
        bool read = out && std::fgets(line, sizeof line, out);
        if (out) std::fclose(out);
        // atoi turns "8443\n" into 8443 and returns 0 for text that is not a number, so a garbled
        // line fails the check below just as a missing line does.
        port_ = read ? std::atoi(line) : 0;
        if (port_ <= 0) throw std::runtime_error("the test server did not start");
    }

    // waitpid after SIGKILL reaps the child so it does not stay behind as a zombie. remove_all
    // gets an error_code so the destructor cannot throw.
    ~TestHttpsServer() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return origin() + path; }
    int port() const { return port_; }
    std::string ca_file() const { return (folder_ / "ca.pem").string(); }

    // Where the file served at `path` lives; its folders are made.
    std::filesystem::path site_file(const std::string& path) const {
        // substr(1) drops the leading slash, so "/pkg/a.bin" maps to folder/site/pkg/a.bin. The
        // path must be non-empty and start with "/", or its first real character is lost.
        std::filesystem::path file = folder_ / "site" / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        return file;
    }

    void put(const std::string& path, std::string_view content) const {
        // Binary mode writes the bytes unchanged, which the package and signature checks depend
        // on.
        std::ofstream(site_file(path), std::ios::binary) << content;
    }

    // Every request so far: {"path": ..., "headers": {lower-case name: value}}.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> entries;
        // The log holds one JSON object per line. A log that does not exist yet opens as a failed
        // stream, so the result is empty.
        std::ifstream log(folder_ / "requests.log");
        for (std::string line; std::getline(log, line);)
            entries.push_back(nlohmann::json::parse(line));
        return entries;
    }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace corvela::updater::testing
