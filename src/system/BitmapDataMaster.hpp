#pragma once
// Stand-in for the bitmap cache until its owner lands.
class Main;

class BitmapDataMaster {
public:
    explicit BitmapDataMaster(Main* main) : main(main) {}
    Main* main;
};
