#include "app/lazy_app_server.hpp"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/app_server_module.hpp"
#include "platform/core/trace.hpp"

namespace app {

LazyAppServer::LazyAppServer(std::filesystem::path module) : module_(std::move(module)) {
    // A socket bound to a free port and never listening holds the port for the server
    // without answering anyone: a connection made before the server starts is refused.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        reservedSocket_ = s;
        port_ = ntohs(addr.sin_port);
    } else {
        pf::trace(std::string("app server: no loopback port: ") + std::strerror(errno));
        if (s >= 0) ::close(s);
    }
}

LazyAppServer::~LazyAppServer() {
    std::lock_guard lock(mutex_);
    if (server_ && stop_) stop_(server_);
    if (reservedSocket_ >= 0) ::close(reservedSocket_);
    // The module stays loaded: its threads are gone, and unloading buys nothing at exit.
}

std::string LazyAppServer::host() const {
    std::lock_guard lock(mutex_);
    return port_ > 0 ? "127.0.0.1:" + std::to_string(port_) : std::string();
}

bool LazyAppServer::started() const {
    std::lock_guard lock(mutex_);
    return server_ != nullptr;
}

void LazyAppServer::start() {
    std::lock_guard lock(mutex_);
    if (tried_ || port_ == 0) return;
    tried_ = true;
    library_ = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* e = dlerror();
        pf::trace("app server: cannot load " + module_.string() + ": " + (e ? e : "unknown error"));
        return;
    }
    auto startFn = reinterpret_cast<void* (*)(int)>(dlsym(library_, "velmora_app_server_start"));
    stop_ = reinterpret_cast<void (*)(void*)>(dlsym(library_, "velmora_app_server_stop"));
    if (!startFn || !stop_) {
        pf::trace("app server: " + module_.string() + " lacks its entry points");
        return;
    }
    // The port changes hands here: the server binds it the moment the holder lets go.
    ::close(reservedSocket_);
    reservedSocket_ = -1;
    server_ = startFn(port_);
    if (!server_) pf::trace("app server: cannot listen on 127.0.0.1:" + std::to_string(port_));
}

std::filesystem::path appServerModuleBesideProgram() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : exe.parent_path()) / kAppServerModule;
}

}  // namespace app
