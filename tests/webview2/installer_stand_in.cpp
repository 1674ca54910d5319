// Stands in for the runtime's bootstrap installer in the runtime check's tests: ends with the
// exit status TALLOWIN_STAND_IN_EXIT names (0 without it), and notes that it ran in
// TALLOWIN_STAND_IN_MARK when that is set.
#include <cstdio>
#include <cstdlib>

int main() {
  if (const char* mark = std::getenv("TALLOWIN_STAND_IN_MARK")) {
    if (FILE* file = std::fopen(mark, "w")) std::fclose(file);
  }
  const char* exit = std::getenv("TALLOWIN_STAND_IN_EXIT");
  return exit ? std::atoi(exit) : 0;
}
