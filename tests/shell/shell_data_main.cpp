// Writes the main window's test folder into the folder given (for the real-window test).
#include <cstdio>
#include <exception>

#include "shell_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: shell_data DIR\n", stderr);
    return 2;
  }
  try {
    kiro::shelltest::WriteShellData(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
