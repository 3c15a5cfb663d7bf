#pragma once
// What the app server module offers the program that opens it (plain C names for dlsym).

extern "C" {
// A server listening on 127.0.0.1:port, or null (traced) when it cannot start.
void* velmora_app_server_start(int port);
// Stops the server and waits for its threads.
void velmora_app_server_stop(void* server);
}

namespace app {
inline constexpr const char* kAppServerModule = "libvelmora_appserver.so";
}
