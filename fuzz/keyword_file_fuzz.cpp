// The kit's keyword file: any bytes give a configuration, never a crash.
#include "door/kit/keyword_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veldc::kit::KitConfig config;
  veldc::kit::ParseKeywordFile(veldc::fuzz::AsText(data, size), &config);
  return 0;
}
