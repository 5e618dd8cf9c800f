#pragma once

// What the window classes do the same on every window system, for the implementations: the shared
// part is written once in forms/, each implementation calls it and gives it what it asks for.

#include <string>
#include <vector>

namespace cadrelo {

// A font family the designs name, and the families used in its place where it is missing, in
// order of preference.
struct TFontStandIns {
    std::string Family;
    std::vector<std::string> StandIns;
};
const std::vector<TFontStandIns>& FontStandIns();

// A rectangle as a place and a size.
struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// Where a window of `bounds` goes on a screen area: its own place where it fits, else moved as
// little as makes it wholly visible (the top left corner wins when it is larger than the area).
TBounds FitOnScreen(const TBounds& bounds, const TBounds& area);

struct TApplicationPeer;

// The window system's part of a new application object; each implementation defines it.
TApplicationPeer* NewApplicationPeer();

// Runs the window system's event loop until the application terminates; each implementation
// defines it.
void RunEventLoop();

} // namespace cadrelo
