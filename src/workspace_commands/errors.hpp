/*
 * Names the refusals and maps each to a fixed text, returned as a view of a string literal that
 * stays valid for the whole run. The switch has no default, which lets compilers warn when a new
 * enumerator has no case.
 */
#pragma once
// Why the drawing store refused a call; each has its page-visible code.
#include <string_view>

namespace kv::workspace_commands {

enum class StoreError {
  InvalidScope,
  InvalidSymbol,
  NotMember,
  DrawingNotFound,
  StaleRevision,
  ChartNotJoined,
  AlreadyDeleted,
  DuplicateOperation,
  StoreUnavailable,
  BadRequest,
  BodyTooLarge,
  IndicatorPaneNotSupported,
};

constexpr std::string_view error_code(StoreError e) {
  switch (e) {
    case StoreError::InvalidScope:
      return "invalid-scope";
    case StoreError::InvalidSymbol:
      return "invalid-symbol";
    case StoreError::NotMember:
      return "not-member";
    case StoreError::DrawingNotFound:
      return "drawing-not-found";
    case StoreError::StaleRevision:
      return "stale-revision";
    case StoreError::ChartNotJoined:
      return "chart-not-joined";
    case StoreError::AlreadyDeleted:
      return "already-deleted";
    case StoreError::DuplicateOperation:
      return "duplicate-operation";
    case StoreError::StoreUnavailable:
      return "store-unavailable";
    case StoreError::BadRequest:
      return "bad-request";
    case StoreError::BodyTooLarge:
      return "body-too-large";
    case StoreError::IndicatorPaneNotSupported:
      return "indicator-pane-not-supported";
  }
  // Reached only when e holds a value outside the enumerators, as a cast can give; without it such
  // a call would run off the end of the function.
  return "store-unavailable";
}

}  // namespace kv::workspace_commands
