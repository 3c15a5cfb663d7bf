#pragma once
// The application object's stage set-up, suspend, resume and exit.
#include <memory>

class Main;
class Nex8Tracking;

class MainShori {
public:
    // Made on iOS while the install ping has not succeeded.
    static std::unique_ptr<Nex8Tracking> tracking;

    // Stage set-up and the real display size in design pixels.
    static void _constract(Main* main);
    // Suspend; a second one while suspended changes nothing.
    static void _chudan(Main* main);
    // Resume; after chudan_sec seconds away or more the title scene is shown instead.
    static void _active(Main* main, int chudan_sec = 900);
    static void _exit(Main* main);
};
