#pragma once
// Reads command arguments by key with the command table's types. A failed read throws ArgError,
// whose text is the whole rejection: "invalid args `KEY` for command `NAME`: REASON".
#include "core/json.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::core {

class ArgError : public std::runtime_error {
 public:
  explicit ArgError(const std::string& text) : std::runtime_error(text) {}
};

// Reason texts used inside records and by callers that read nested values.
std::string expected_reason(const char* what, const json::Json& found);

class Args {
 public:
  Args(std::string command, const json::Json& object);
  // Over arguments the reader may take: `any` then moves a value out instead of copying it, so
  // each key is read once.
  static Args taking(std::string command, json::Json& object);

  const std::string& command() const { return command_; }

  std::string text(const char* key) const;
  std::optional<std::string> optional_text(const char* key) const;
  std::uint64_t count(const char* key) const;
  std::optional<std::uint64_t> optional_count(const char* key) const;
  std::int64_t integer(const char* key) const;
  std::uint32_t small_count(const char* key) const;
  double number(const char* key) const;
  std::optional<double> optional_number(const char* key) const;
  bool flag(const char* key) const;
  std::optional<bool> optional_flag(const char* key) const;
  std::vector<std::uint64_t> counts(const char* key) const;
  // Any JSON value, unchanged (null included); the key must be present.
  json::Json any(const char* key) const;

  // A record: a JSON object with the named fields (other members ignored) or an array of the
  // field values in declared order. `read` gets the field values in declared order and may throw
  // std::invalid_argument with a reason.
  template <class R>
  R record(const char* key, const std::vector<const char*>& fields,
           const std::function<R(const std::vector<const json::Json*>&)>& read) const {
    const json::Json& v = required(key);
    auto values = record_fields(key, v, fields);
    try {
      return read(values);
    } catch (const std::invalid_argument& e) {
      fail(key, e.what());
    }
  }

  // The rejection text for `key` with `reason`.
  std::string failure(const char* key, const std::string& reason) const;
  [[noreturn]] void fail(const char* key, const std::string& reason) const;

 private:
  const json::Json* find(const char* key) const;
  const json::Json& required(const char* key) const;
  std::vector<const json::Json*> record_fields(const char* key, const json::Json& v,
                                               const std::vector<const char*>& fields) const;

  std::string command_;
  const json::Json& object_;
  bool taking_ = false;  // object_ is the caller's own, not const
};

// Field readers for records; each throws std::invalid_argument with a reason.
const json::Json& field_required(const json::Json* v, const char* field);
std::string field_text(const json::Json& v, const char* field);
std::optional<std::string> field_optional_text(const json::Json* v, const char* field);
std::uint64_t field_count(const json::Json& v, const char* field);
std::optional<bool> field_optional_flag(const json::Json* v, const char* field);

}  // namespace kv::core
