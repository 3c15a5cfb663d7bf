/*
 * Keeps the application pointer in a function-local static, null until Main's constructor fills
 * it.
 */
#include "system/AppInstance.hpp"

#include "system/Main.hpp"

namespace app_instance {
Main*& slot() {
    static Main* instance = nullptr;
    return instance;
}
}  // namespace app_instance

Main* Main::getInstance() { return app_instance::slot(); }
