#include "system/MyClickManager.hpp"
