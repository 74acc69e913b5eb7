#pragma once

// Writing and reading the door's record files in a test directory.

#include <string>
#include <vector>

#include "shared/access_option.h"
#include "shared/account_record.h"
#include "shared/setup_record.h"

namespace veldc::door::testing {

void WriteOptions(const std::string& path, const std::vector<shared::AccessOption>& options);
void WriteAccounts(const std::string& path, const std::vector<shared::AccountRecord>& accounts);
std::vector<shared::AccountRecord> ReadAccounts(const std::string& path);
// Stock lines "<id>\r\n" for each ID.
std::string StockLines(const std::vector<std::string>& ids);
shared::AccessOption Option(const std::string& description, int32_t cost);
shared::AccountRecord AccountNamed(const std::string& name, int32_t balance = 0, int32_t total = 0);

}  // namespace veldc::door::testing
