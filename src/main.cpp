// Process entry of the desktop program.
#include <cstdio>

int main() {
  std::fputs("kestrelvane: the desktop shell is not part of this build yet\n", stderr);
  return 1;
}
