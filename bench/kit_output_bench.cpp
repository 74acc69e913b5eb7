// Cost of turning door text and display files into terminal bytes, by size.

#include <benchmark/benchmark.h>

#include <string>

#include "door/kit/output_encoding.h"
#include "door/kit/telnet.h"

namespace {

using veldc::kit::Emulation;

// Each line mixes colour names in backquotes, plain text and two bytes above 127, so the encoder
// meets all three kinds of input.
std::string DoorText(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i)
    text +=
        "               `bright yellow bright red` E `cyan` Enter CHIT registration Code(s) "
        "\xC4\xC4\n\r";
  return text;
}

void BM_EncodeDoorText(benchmark::State& state) {
  std::string text = DoorText(static_cast<size_t>(state.range(0)));
  bool utf8 = state.range(1) != 0;
  // Lives outside the loop, so each call receives the attribute the call before left.
  uint8_t attribute = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        veldc::kit::EncodeDoorText(text, {Emulation::kAnsi, utf8}, &attribute));
  // Throughput counts the door text going in, not the terminal bytes coming out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EncodeDoorText)->ArgsProduct({{1, 25, 1000}, {0, 1}});

void BM_EncodeDisplayFile(benchmark::State& state) {
  std::string file(static_cast<size_t>(state.range(0)), '\xB1');
  // Newlines at offsets 79, 159 and so on make rows of 79 characters and a line end.
  for (size_t i = 79; i < file.size(); i += 80) file[i] = '\n';
  for (auto _ : state) benchmark::DoNotOptimize(veldc::kit::EncodeDisplayFile(file, false, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_EncodeDisplayFile)->Range(1 << 10, 1 << 18);

void BM_TelnetReceive(benchmark::State& state) {
  std::string input(static_cast<size_t>(state.range(0)), 'x');
  // IAC DO SUPPRESS-GO-AHEAD, a three-byte telnet command, overwrites the start of every 64-byte
  // stretch; the bound keeps it inside the input, so the size does not change.
  for (size_t i = 0; i + 3 < input.size(); i += 64) input.replace(i, 3, "\xff\xfd\x03");
  for (auto _ : state) {
    // A new filter each round, so no negotiation state carries over.
    veldc::kit::TelnetFilter filter;
    std::string data, reply;
    filter.Receive(input, &data, &reply);
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_TelnetReceive)->Range(1 << 10, 1 << 16);

}  // namespace

BENCHMARK_MAIN();
