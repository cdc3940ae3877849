#pragma once
// Where the connector scripts and the embedded interpreter are found, how a connector's command
// line is built, and the one check every terminal path passes before it is used.
#include "session/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::session {

// Scripts under the resource folder.
inline constexpr std::string_view kReadConnectorScript = "mt5/read_connector.py";
inline constexpr std::string_view kSessionConnectorScript = "mt5/session_connector.py";
inline constexpr std::string_view kDiscoveryConnectorScript = "mt5/terminal_discovery_connector.py";
inline constexpr std::string_view kOpenPositionScript = "mt5/open_position_connector.py";
inline constexpr std::string_view kPendingOrderScript = "mt5/pending_order_connector.py";
inline constexpr std::string_view kModifyPendingScript = "mt5/modify_pending_connector.py";
inline constexpr std::string_view kModifySltpScript = "mt5/modify_sltp_connector.py";
inline constexpr std::string_view kCancelOrderScript = "mt5/cancel_order_connector.py";
inline constexpr std::string_view kClosePositionScript = "mt5/close_position_connector.py";
inline constexpr std::string_view kCloseAllPositionsScript = "mt5/close_all_positions_connector.py";
// The interpreter, relative to the resource folder (forward slashes as written).
inline constexpr std::string_view kEmbeddedPython = "python/embedded/python.exe";

// The three sentences of the terminal-path rule; commands fail with them as they stand.
inline constexpr std::string_view kTerminalPathRequired = "A valid absolute terminal path is required.";
inline constexpr std::string_view kTerminalPathNotTerminal = "The selected file must be terminal64.exe.";
inline constexpr std::string_view kTerminalPathMissing = "The selected terminal64.exe path does not exist.";
inline constexpr std::size_t kTerminalPathMaxBytes = 32760;

// A child process to start: the program and its arguments (argv[1..]). The working folder and the
// environment are the program's own.
struct ConnectorCommand {
  std::string program;
  std::vector<std::string> args;
};

// The folder of the running executable; nothing when it cannot be told.
std::optional<std::filesystem::path> resource_folder();

// The absolute path of `relative` under the resource folder, when it is an existing regular
// file (links followed); else "script_resource_missing". Looks at the file system on every call.
Result<std::filesystem::path> resolve_connector_script(std::string_view relative);
Result<std::filesystem::path> resolve_connector_script(const std::optional<std::filesystem::path>& resources,
                                                       std::string_view relative);
// The same check, the path given as text.
Result<std::string> find_connector_script(const std::optional<std::filesystem::path>& resources,
                                          std::string_view relative);

// The interpreter with "-B" and the already resolved script; callers append their arguments.
// "script_resource_missing" without a resource folder, "invalid_python_interpreter" when the
// interpreter is not an existing regular file named python.exe (ASCII case ignored).
Result<ConnectorCommand> python_command(const std::filesystem::path& script);
Result<ConnectorCommand> python_command(const std::optional<std::filesystem::path>& resources,
                                        const std::filesystem::path& script);

// Nothing when the text names an existing terminal64.exe by an absolute path, else one of the
// three sentences. The checks run on a trimmed copy; callers keep using the text as received.
std::optional<std::string> validate_terminal_path(std::string_view text);

}  // namespace kv::session
