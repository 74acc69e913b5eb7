// The setup record, an access option and an account record decoded from any bytes:
// encoding what was decoded and decoding that again gives the same bytes.
#include <algorithm>
#include <cstdlib>
#include <span>

#include "fuzz_support.h"
#include "shared/access_option.h"
#include "shared/account_record.h"
#include "shared/setup_record.h"

namespace {

template <typename Record>
void RoundTrip(const uint8_t* data, size_t size) {
  std::array<uint8_t, Record::kSize> bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  auto once = Record::Decode(bytes).Encode();
  auto twice = Record::Decode(once).Encode();
  if (once != twice) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoundTrip<veldc::shared::SetupRecord>(data, size);
  RoundTrip<veldc::shared::AccessOption>(data, size);
  RoundTrip<veldc::shared::AccountRecord>(data, size);
  return 0;
}
