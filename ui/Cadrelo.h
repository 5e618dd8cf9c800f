#pragma once

namespace cadrelo {

// The application's start-up: the window until it closes. Always returns 0.
int StartUp(int argc, char* argv[]);

} // namespace cadrelo
