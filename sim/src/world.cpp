/*
 * Keeps the simulated broker state as one JSON file and hashes the secrets stored in it. Loading
 * goes from a size-limited read through the parser to World::from_json, which turns exceptions
 * into an error text. Saving takes the reverse path through to_json and replaces the file by way
 * of a temporary one. The lookups return pointers into the World's own vectors, and ticket numbers
 * come from a counter saved with each server. Hashes are self-describing strings, so verify_secret
 * can repeat hash_secret's work from the stored text alone.
 */
#include "world.hpp"

#include <sodium.h>

#include <stdexcept>

#include "core/files.hpp"

namespace kv::sim {

// Member names double as the JSON keys. A key absent from the file leaves the struct's default in
// place, so a renamed member silently loses its stored value, while a present value of the wrong
// type throws.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Position, ticket, identifier, symbol, type, volume, price_open, sl, tp,
                                                time_msc, time_update_msc, magic, reason, comment, swap, swap_until_msc)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Order, ticket, symbol, type, state, volume_initial, volume_current,
                                                price_open, price_stoplimit, price_current, sl, tp, time_setup_msc,
                                                time_done_msc, time_expiration, type_time, type_filling, magic, reason,
                                                position_id, position_by_id, comment)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Deal, ticket, order, position_id, symbol, type, entry, volume, price,
                                                commission, swap, profit, fee, time_msc, comment, magic, reason)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account, login, server, name, password_hash, credential_hashes,
                                                currency, leverage, trade_mode, margin_mode, balance, credit,
                                                trade_allowed, trade_expert, limit_orders, margin_so_call, margin_so_so,
                                                positions, orders, history_orders, history_deals, processed_msc)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Server, name, company, offset_minutes, next_ticket)

Server* World::server(const std::string& name) {
  for (auto& s : servers) {
    // The pointer refers to an element of the vector, so adding or removing servers can leave it
    // dangling.
    if (s.name == name) return &s;
  }
  return nullptr;
}

Account* World::account(std::uint64_t login, const std::string& server_name) {
  for (auto& a : accounts) {
    // Both parts must match, because the same login number may exist on two servers.
    if (a.login == login && a.server == server_name) return &a;
  }
  return nullptr;
}

std::uint64_t World::take_ticket(const std::string& server_name) {
  Server* s = server(server_name);
  if (s == nullptr) throw std::logic_error("account on an unknown server");
  // With next_ticket at 1 this returns 1 and leaves 2. The advance exists only in memory until the
  // world is saved.
  return s->next_ticket++;
}

json::Json World::to_json() const {
  json::Json j;
  j["version"] = 1;
  j["seed"] = seed;
  j["created_msc"] = created_msc;
  j["servers"] = servers;
  j["accounts"] = accounts;
  return j;
}

std::optional<World> World::from_json(const json::Json& j, std::string* error) {
  try {
    // A missing version reads as 0 and is refused like a wrong one.
    if (!j.is_object() || j.value("version", 0) != 1) {
      if (error) *error = "not a simulator file of version 1";
      return std::nullopt;
    }
    World w;
    // at() throws when the key is absent, so seed, servers and accounts are required, while
    // created_msc falls back to 0.
    w.seed = j.at("seed").get<std::uint64_t>();
    w.created_msc = j.value("created_msc", std::int64_t{0});
    w.servers = j.at("servers").get<std::vector<Server>>();
    w.accounts = j.at("accounts").get<std::vector<Account>>();
    return w;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::optional<World> load_world(const std::filesystem::path& file, std::string* error) {
  // The limit is 256 * 2^20 = 268435456 bytes.
  auto read = core::files::read_regular_file(file, 256u << 20);
  if (read.status != core::files::ReadStatus::ok) {
    if (error) *error = "cannot read " + file.string();
    return std::nullopt;
  }
  std::string parse_error;
  auto j = json::parse(read.bytes, {}, &parse_error);
  if (!j) {
    if (error) *error = file.string() + ": " + parse_error;
    return std::nullopt;
  }
  return World::from_json(*j, error);
}

bool save_world(const std::filesystem::path& file, const World& world, std::string* error) {
  auto temp = file;
  // += appends to the file name without a separator, so simulator.json gives simulator.json.tmp in
  // the same folder.
  temp += ".tmp";
  return core::files::replace_file(file, temp, world.to_json().dump(1) + "\n", error);
}

namespace {

std::string hex(const unsigned char* p, std::size_t n) {
  // sodium_bin2hex also writes a terminating zero: 16 bytes need 33 characters, and pop_back
  // leaves 32.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), p, n);
  out.pop_back();
  return out;
}

void ensure_sodium() {
  // sodium_init returns 1 when it has already run, so repeated calls pass and only a negative
  // result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string digest(const std::string& salt_hex, const std::string& secret) {
  unsigned char out[32];
  // The salt enters as its hexadecimal text, not as raw bytes, so verify_secret can use the stored
  // text unchanged.
  std::string input = salt_hex + ":" + secret;
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr, 0);
  return hex(out, sizeof out);
}

}  // namespace

std::string hash_secret(const std::string& secret) {
  ensure_sodium();
  unsigned char salt[16];
  randombytes_buf(salt, sizeof salt);
  std::string salt_hex = hex(salt, sizeof salt);
  // Each call draws a new salt, so hashing one secret twice gives different strings; compare
  // through verify_secret, not with ==.
  return "b2$" + salt_hex + "$" + digest(salt_hex, secret);
}

bool verify_secret(const std::string& secret, const std::string& stored) {
  ensure_sodium();
  if (stored.rfind("b2$", 0) != 0) return false;
  // The search starts at 3, just past the prefix, whose own dollar sign is at index 2.
  auto dollar = stored.find('$', 3);
  if (dollar == std::string::npos) return false;
  std::string salt_hex = stored.substr(3, dollar - 3);
  std::string want = stored.substr(dollar + 1);
  std::string got = digest(salt_hex, secret);
  // The sizes are compared first because sodium_memcmp reads got.size() bytes from both buffers;
  // it takes the same time wherever they differ.
  return got.size() == want.size() && sodium_memcmp(got.data(), want.data(), got.size()) == 0;
}

std::string random_token() {
  ensure_sodium();
  unsigned char bytes[24];
  randombytes_buf(bytes, sizeof bytes);
  return hex(bytes, sizeof bytes);
}

}  // namespace kv::sim
