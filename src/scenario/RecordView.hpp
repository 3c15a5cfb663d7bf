#pragma once
// The record view as a scene that may not know the story screens sees it (the meeting): the
// composition root makes the real one and hands it over through the scene's services.
class RecordView {
public:
    virtual ~RecordView() = default;
    // Pushes the view on its popup stack on the current day's page; the meeting keeps the
    // evidence tab only.
    virtual void open(bool onlyItemTab = false) = 0;
    virtual void play_loop() = 0;
};
