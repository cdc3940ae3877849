#pragma once

namespace kv::sim {

// Runs the terminal in the folder of its own executable until SIGTERM, SIGINT or SIGHUP.
int terminal_main(int argc, char** argv);

}  // namespace kv::sim
