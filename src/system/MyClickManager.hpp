#pragma once
// Stand-in for the tap registry until its owner lands: start-up only sets the common press
// lightness.
class MyClickManager {
public:
    explicit MyClickManager(double commonDownMeido = 0) : commonDownMeido(commonDownMeido) {}
    double commonDownMeido;
};
