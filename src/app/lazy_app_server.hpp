#pragma once
// The game's own app server when no --server is given. Its loopback port is taken at start,
// so the host the game is told never changes; the server itself (a module with its HTTP
// library) is loaded and started only before the first transfer of the run.
#include <filesystem>
#include <mutex>
#include <string>

namespace app {

class LazyAppServer {
public:
    // Takes a free loopback port; host() is empty when none could be taken (traced).
    explicit LazyAppServer(std::filesystem::path module);
    ~LazyAppServer();
    LazyAppServer(const LazyAppServer&) = delete;
    LazyAppServer& operator=(const LazyAppServer&) = delete;

    // "127.0.0.1:<port>", the form the domain settings take.
    std::string host() const;
    // Loads the module and starts the server on the port taken (any thread; once).
    void start();
    bool started() const;

private:
    std::filesystem::path module_;
    mutable std::mutex mutex_;
    int reservedSocket_ = -1;
    int port_ = 0;
    bool tried_ = false;
    void* library_ = nullptr;
    void* server_ = nullptr;
    void (*stop_)(void*) = nullptr;
};

// The module beside the running program.
std::filesystem::path appServerModuleBesideProgram();

}  // namespace app
