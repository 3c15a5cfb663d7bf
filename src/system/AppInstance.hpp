#pragma once
// The one application object lives in the framework library, so every subsystem (and its
// tests) can reach it through Main::getInstance() without linking the composition root.
class Main;

namespace app_instance {
Main*& slot();
}
