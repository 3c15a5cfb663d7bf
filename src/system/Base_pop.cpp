/*
 * Hides and stops a new panel, so its owner must show it.
 */
#include "system/Base_pop.hpp"

Base_pop::Base_pop() {
    visible = false;
    stop();
}
