#pragma once
// The read command's own road through a cache file: simdjson parses the bytes and the answer's
// text is written straight from the parsed document, in one pass that also applies every rule of
// the document. No value tree and no document record are built.
#include "chart_cache/cache_file.hpp"

#include <cstddef>
#include <string>

namespace kv::chart_cache {

// Spare capacity after a file's bytes that lets the parser read them in place.
inline constexpr std::size_t kReadPadding = 64;

struct CacheAnswerText {
  enum class Status {
    hit,      // `text` is the whole answer: {"cache":<normalised document>,"status":"hit"}
    invalid,  // not JSON, or a document that breaks a rule or names another key
    general,  // integers beyond 64 bits, which the general JSON reader holds as floats: ask it
  };
  Status status = Status::invalid;
  std::string text;
};

CacheAnswerText read_cache_answer(const std::string& bytes, const ChartCacheKey& key);

// The same answer through the general JSON reader and the document record.
CacheAnswerText read_cache_answer_general(const std::string& bytes, const ChartCacheKey& key);

}  // namespace kv::chart_cache
