#include "system/BitmapDataMaster.hpp"
