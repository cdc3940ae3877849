// The journal's key checks: login, server and trade either give one folder under the root or are
// refused; a folder never leaves the root, and equal accounts (server trimmed and lower-cased)
// share it. Picture names are read strictly and written back the same; a new picture number is
// always free and keeps six digits.
#include "support/fuzz_check.hpp"
#include "trade_journal/store.hpp"

#include <algorithm>
#include <set>

namespace tj = kv::trade_journal;
namespace fs = std::filesystem;

namespace {

// The input's lines in turn; an empty text once they run out.
struct Lines {
  std::string_view rest;
  std::string_view next() {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
  }
};

std::uint64_t read_number(std::string_view text) {
  std::uint64_t n = 0;
  for (char c : text) n = n * 10 + static_cast<std::uint64_t>(c >= '0' && c <= '9' ? c - '0' : c & 7);
  return n;
}

}  // namespace

// Lines: login, server, trade, a picture name, then the numbers of a folder's pictures.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Lines in{kv::fuzz::as_text(data, size)};
  const fs::path root = "/journal-root/trade-journal/v1";

  tj::JournalKey key;
  key.login = read_number(in.next());
  key.server = in.next();
  key.trade = in.next();
  if (auto dir = tj::journal_trade_dir(root, key)) {
    KV_FUZZ_CHECK(dir->parent_path().parent_path() == root, dir->string());
    KV_FUZZ_CHECK(dir->filename() == key.trade && tj::is_trade_name(key.trade), dir->string());
    std::string account = dir->parent_path().filename();
    KV_FUZZ_CHECK(account == tj::account_folder_name(key.login, key.server), account);
    KV_FUZZ_CHECK(account.size() == std::to_string(key.login).size() + 9, account);
    KV_FUZZ_CHECK(key.login >= 1 && key.login < (1ull << 53), std::to_string(key.login));
    // Surrounding white space does not make another account.
    tj::JournalKey spaced = key;
    spaced.server = " \t" + key.server + "\xC2\xA0";
    KV_FUZZ_CHECK(tj::journal_trade_dir(root, spaced) == dir, "white space made another folder");
  }

  std::string_view name = in.next();
  if (auto picture = tj::parse_image_file_name(name)) {
    KV_FUZZ_CHECK(tj::picture_file_name(picture->number, picture->ext) == name, std::string(name));
    KV_FUZZ_CHECK(picture->number <= tj::MAX_PICTURE_NUMBER, std::string(name));
  }

  // A folder's pictures as listing sorts them; the next number is free and keeps six digits.
  std::vector<tj::ImageFileEntry> pictures;
  for (std::string_view n = in.next(); !n.empty() && pictures.size() < 8; n = in.next()) {
    auto number = static_cast<std::uint32_t>(read_number(n) % (tj::MAX_PICTURE_NUMBER + 1));
    pictures.push_back({tj::picture_file_name(number, "png"), number, "png"});
  }
  std::stable_sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  std::uint32_t next = tj::next_picture_number(pictures);
  std::set<std::uint32_t> taken;
  for (const auto& p : pictures) taken.insert(p.number);
  KV_FUZZ_CHECK(next >= 1 && next <= tj::MAX_PICTURE_NUMBER, std::to_string(next));
  KV_FUZZ_CHECK(!taken.contains(next), "number " + std::to_string(next) + " is taken");
  KV_FUZZ_CHECK(tj::parse_image_file_name(tj::picture_file_name(next, "png")).has_value(), std::to_string(next));
  return 0;
}
