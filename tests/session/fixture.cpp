/*
 * Implements the helpers for temporary folders, files and processes that the session tests share.
 * A TempDir owns its folder from construction to destruction, and ResourceFolder fills such a
 * folder with a launcher and scripts.
 */
#include "session/fixture.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvtest {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kv-session-XXXXXX").native();
  // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form does not throw on a file system error, which would end the program from
  // inside a destructor.
  fs::remove_all(path_, ec);
}

ResourceFolder& ResourceFolder::with_interpreter() {
  fs::create_directories(path() / "python" / "embedded");
  // A shell script under the name python.exe. With exec the interpreter takes over the shell's
  // process id, so a signal sent to the launcher reaches Python itself.
  write_file(path() / "python" / "embedded" / "python.exe", "#!/bin/sh\nexec " + kSystemPython + " \"$@\"\n", true);
  return *this;
}

ResourceFolder& ResourceFolder::with_script(const std::string& relative, const fs::path& source) {
  fs::path target = path() / relative;
  fs::create_directories(target.parent_path());
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  return *this;
}

void write_file(const fs::path& path, const std::string& text, bool executable) {
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // mode changes or anyone runs it.
  std::ofstream(path, std::ios::binary) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

// A file that cannot be opened reads as empty text, which process_gone relies on.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

kv::session::ConnectorCommand python_fixture(const std::string& script, std::vector<std::string> args) {
  // -B keeps Python from writing bytecode files into the source tree.
  kv::session::ConnectorCommand command{kSystemPython, {"-B", (kFixtures / script).native()}};
  for (auto& a : args) command.args.push_back(std::move(a));
  return command;
}

bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name may itself contain parentheses, so the last one is sought: in "12 (a) b) Z"
  // the state is two places after it.
  auto close = stat.rfind(')');
  return stat.empty() ||
         (close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X'));
}

}  // namespace kvtest
