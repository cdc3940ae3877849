#pragma once
// What a command body hands back: one JSON value, as a success or as a failure. The value is kept
// as compact JSON text so that records with a fixed key order reach the page in that order.
#include "core/json.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace kv::core {

struct Answer {
  bool ok = true;
  std::string json = "null";
  // Set by a task whose last step is blocking work: that work runs on the blocking pool and its
  // answer goes to the page from there, without a hop back to the task's worker.
  std::function<Answer()> rest;

  static Answer after_blocking(std::function<Answer()> rest) {
    Answer a;
    a.rest = std::move(rest);
    return a;
  }

  static Answer success(const json::Json& v) { return {true, json::dump(v)}; }
  static Answer success(const json::OrderedJson& v) { return {true, json::dump(v)}; }
  // Failure with an error-code string (or another text the command's rules name).
  static Answer error(std::string_view code) { return {false, json::dump(json::Json(std::string(code)))}; }
  // Failure with any JSON value (the drawing store rejects with an object).
  static Answer failure(const json::Json& v) { return {false, json::dump(v)}; }
  static Answer failure(const json::OrderedJson& v) { return {false, json::dump(v)}; }

  // The value parsed back (tests and callers that inspect an answer).
  json::Json value() const { return json::parse(json).value_or(json::Json()); }
};

// The answer of a command whose body is not part of this build yet.
inline Answer not_built() {
  return Answer::error("not_built");
}

}  // namespace kv::core
