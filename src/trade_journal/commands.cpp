#include "trade_journal/commands.hpp"

namespace kv::trade_journal {

core::Answer read_trade_journal(CommandContext&, std::uint64_t, const std::string&, const std::string&) {
  return core::not_built();
}
core::Answer list_trade_journal_marks(CommandContext&, std::uint64_t, const std::string&) {
  return core::not_built();
}
core::Answer write_trade_comment(CommandContext&, std::uint64_t, const std::string&, const std::string&,
                                 const std::string&) {
  return core::not_built();
}
core::Answer add_trade_image(CommandContext&, std::uint64_t, const std::string&, const std::string&,
                             const std::string&) {
  return core::not_built();
}
core::Answer remove_trade_image(CommandContext&, std::uint64_t, const std::string&, const std::string&,
                                const std::string&) {
  return core::not_built();
}

}  // namespace kv::trade_journal
