#pragma once
// Whether the application has begun to exit. Set when the main window asks to close and when
// the application exits; it never goes back.
namespace kv::protocol {
void mark_exit_started();
bool exit_started();
}  // namespace kv::protocol
