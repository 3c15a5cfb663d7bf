#include "ads/Ad.hpp"
