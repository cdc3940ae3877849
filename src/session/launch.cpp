/*
 * Turns a script's relative name into a checked path under the resource folder, builds the
 * interpreter command that runs it, and checks terminal paths given as text. The overloads without
 * a folder ask resource_folder and pass its answer on, so an absent folder becomes an error in the
 * overload that does the work. File checks go through regular_file_at, which asks the file system
 * anew, so an answer holds only for the moment of the call. python_command does not check the
 * script, so resolve it first.
 */
#include "session/launch.hpp"

#include "core/text.hpp"
#include "platform/paths.hpp"

#include <sys/stat.h>

namespace kv::session {
namespace {

// Follows links: a folder, a dangling link or anything unreadable does not count.
bool regular_file_at(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}
bool regular_file_at(const std::filesystem::path& path) {
  return regular_file_at(path.c_str());
}

}  // namespace

std::optional<std::filesystem::path> resource_folder() {
  std::filesystem::path dir = platform::resource_dir();
  if (dir.empty() || !dir.is_absolute()) return std::nullopt;
  return dir;
}

Result<std::filesystem::path> resolve_connector_script(std::string_view relative) {
  return resolve_connector_script(resource_folder(), relative);
}

Result<std::string> find_connector_script(const std::optional<std::filesystem::path>& resources,
                                          std::string_view relative) {
  if (!resources) return Error{"script_resource_missing"};
  // Joined as text, as `/` would join them, without taking the path apart on every request.
  std::string script;
  // An absolute right side replaces the left one under `/`, and this branch keeps that: "/a/b.py"
  // with the folder "/res" gives "/a/b.py".
  if (!relative.empty() && relative.front() == '/') {
    script = (*resources / std::filesystem::path(relative)).native();
  } else {
    script.reserve(resources->native().size() + 1 + relative.size());
    script = resources->native();
    // Both "/res" and "/res/" lead to "/res/mt5/read_connector.py", with a single separator.
    if (!script.empty() && script.back() != '/') script.push_back('/');
    script.append(relative);
  }
  if (!regular_file_at(script.c_str())) return Error{"script_resource_missing"};
  return script;
}

Result<std::filesystem::path> resolve_connector_script(const std::optional<std::filesystem::path>& resources,
                                                       std::string_view relative) {
  auto script = find_connector_script(resources, relative);
  if (!script) return Error{script.error()};
  return std::filesystem::path(std::move(*script));
}

Result<ConnectorCommand> python_command(const std::filesystem::path& script) {
  return python_command(resource_folder(), script);
}

Result<ConnectorCommand> python_command(const std::optional<std::filesystem::path>& resources,
                                        const std::filesystem::path& script) {
  if (!resources) return Error{"script_resource_missing"};
  std::filesystem::path interpreter = *resources / std::filesystem::path(kEmbeddedPython);
  // A caller may pass its own folder, so a relative one is refused here even when the interpreter
  // exists under it.
  if (!interpreter.is_absolute() || !regular_file_at(interpreter) ||
      !text::equals_ascii_ci(interpreter.filename().native(), "python.exe")) {
    return Error{"invalid_python_interpreter"};
  }
  // "-B" keeps Python from writing bytecode files for imported modules. It must come before the
  // script, because whatever follows the script is handed to the script.
  return ConnectorCommand{interpreter.native(), {"-B", script.native()}};
}

std::optional<std::string> validate_terminal_path(std::string_view raw) {
  std::string_view trimmed = text::trim(raw);
  if (trimmed.empty() || trimmed.size() > kTerminalPathMaxBytes) return std::string(kTerminalPathRequired);
  if (!text::is_valid_utf8(trimmed) || text::has_control(trimmed)) return std::string(kTerminalPathRequired);
  // An absolute path here is a POSIX one: it starts at the root.
  if (trimmed.front() != '/') return std::string(kTerminalPathRequired);
  // The leading slash checked above means rfind finds one. A path ending in a slash leaves an
  // empty name, which the next check refuses.
  std::string_view name = trimmed.substr(trimmed.rfind('/') + 1);
  if (!text::equals_ascii_ci(name, "terminal64.exe")) return std::string(kTerminalPathNotTerminal);
  // The copy gives stat the terminated string it needs, which a view does not promise.
  if (!regular_file_at(std::string(trimmed).c_str())) return std::string(kTerminalPathMissing);
  return std::nullopt;
}

}  // namespace kv::session
