// The window's Run command as a benchmark, when the window is built.
#pragma once

#include <string>

namespace blocklab::bench {

// Makes the application object (offscreen unless QT_QPA_PLATFORM says otherwise) and registers
// window_run/400x300 on the BMP at picture_path.
void register_window_run(int& argc, char** argv, const std::string& picture_path);
// Ends the application object while the program's globals are still alive.
void end_window_run();

}  // namespace blocklab::bench
