#pragma once

#include <functional>

// Qt ends the program with exit() when its connection to the display breaks (the X server or
// the compositor went away), from inside the event loop: nothing of the window's ending steps
// runs, and a change made in the last moment before the automatic save would be lost. While
// armed, the function given runs from an exit handler then; it must not touch the display.
class TLastChanceSave {
public:
    explicit TLastChanceSave(std::function<void()> save);
    // The program ends its own way: nothing is left to do at exit.
    ~TLastChanceSave();
    TLastChanceSave(const TLastChanceSave&) = delete;
    TLastChanceSave& operator=(const TLastChanceSave&) = delete;

    // Runs the function of the armed one, if any; for the exit handler (and tests).
    static void RunArmed();
};
