// The built-in app server as a module of its own. The game opens it when it first goes on
// the network, so a run that fetches nothing never loads the HTTP server or the TLS and
// compression libraries it is linked with.
#include "app/app_server_module.hpp"

#include "server/local_app_server.hpp"

extern "C" void* velmora_app_server_start(int port) {
    return appserver::startLocalAppServer(port).release();
}

extern "C" void velmora_app_server_stop(void* server) {
    delete static_cast<appserver::LocalAppServer*>(server);
}
