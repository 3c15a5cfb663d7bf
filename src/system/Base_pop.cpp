#include "system/Base_pop.hpp"

#include "system/Main.hpp"

Base_pop::Base_pop(Main* app) : main(app ? app : Main::getInstance()) {
    visible = false;
    stop();
}
