#pragma once
#include <cmath>

class Utility {
public:
    // The distance between two values, for the scroller's drag tests.
    static double _abs2pt(double val1, double val2) { return std::fabs(val1 - val2); }
};
