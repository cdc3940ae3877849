// Picture data through the journal: decoding a page's upload, sniffing it, and encoding a stored
// picture for a read, at the largest picture the journal accepts.
#include "trade_journal/store.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kv::trade_journal;

std::string largest_picture() {
  std::string bytes(MAX_IMAGE_BYTES, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  for (std::size_t i = 2; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  return bytes;
}

// As a browser's FileReader sends it: one line, no breaks.
void BM_DecodeLargestPicture(benchmark::State& state) {
  const std::string text = encode_base64(largest_picture());
  for (auto _ : state) {
    auto bytes = decode_picture_data(text);
    benchmark::DoNotOptimize(sniff_image_type(*bytes));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeLargestPicture)->Unit(benchmark::kMillisecond);

// MIME-style text with a line break every 76 characters.
void BM_DecodeLargestPictureWithLineBreaks(benchmark::State& state) {
  const std::string flat = encode_base64(largest_picture());
  std::string text;
  for (std::size_t i = 0; i < flat.size(); i += 76) text += flat.substr(i, 76) + "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(decode_picture_data(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DecodeLargestPictureWithLineBreaks)->Unit(benchmark::kMillisecond);

void BM_EncodeLargestPicture(benchmark::State& state) {
  const std::string bytes = largest_picture();
  for (auto _ : state) benchmark::DoNotOptimize(encode_base64(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_EncodeLargestPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
