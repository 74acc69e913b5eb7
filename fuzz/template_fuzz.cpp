// A message template with its Ctrl-F codes, expanded for a caller whose values come
// from the second part of the input.
#include <string>

#include "door/message_template.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldc;
  auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
  kit::KitControl caller;
  std::string_view values = parts[1];
  auto take = [&values](size_t n) {
    std::string out(values.substr(0, n));
    values.remove_prefix(out.size());
    return out;
  };
  caller.CallerName = take(40);
  caller.CallerLocation = take(30);
  caller.SubscriptionDate = take(8);
  caller.BbsName = take(40);
  caller.SecurityLevel = static_cast<uint16_t>(values.size() * 257);
  caller.NetmailCredit = static_cast<int32_t>(values.size()) - 100;
  std::string text = door::ExpandTemplate(parts[0], caller);
  (void)text;
  return 0;
}
