// blocklab-cli: the window's commands without a window. The command line is defined in
// command_line.cpp; usage errors exit 2 with a short usage line, --help and --version exit 0.
#include <csignal>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write fails and says so, on standard output as in every file the
  // program writes, instead of ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  blocklab::cli::CommandLine command_line;
  return command_line.main(argc, argv);
}
