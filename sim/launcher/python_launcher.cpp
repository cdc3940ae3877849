// python/embedded/python.exe: the embedded interpreter of the resource folder. It puts the
// folder's lib (where the MetaTrader5 module lies) first on the module path, keeps the user's
// own site folder out as an embedded interpreter does, and runs the system Python 3 with the
// arguments it was given.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr const char* kPython = "/usr/bin/python3";
}

int main(int argc, char** argv) {
  std::string self(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) {
    std::fprintf(stderr, "python.exe: cannot tell its own folder\n");
    return 127;
  }
  self.resize(static_cast<std::size_t>(n));
  std::string lib = self.substr(0, self.rfind('/')) + "/lib";
  const char* old = std::getenv("PYTHONPATH");
  std::string path = lib;
  if (old != nullptr && old[0] != '\0') path += ":" + std::string(old);
  ::setenv("PYTHONPATH", path.c_str(), 1);
  ::setenv("PYTHONNOUSERSITE", "1", 1);

  std::vector<char*> args;
  args.push_back(const_cast<char*>(kPython));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(kPython, args.data());
  std::fprintf(stderr, "python.exe: cannot run %s: %s\n", kPython, std::strerror(errno));
  return 127;
}
