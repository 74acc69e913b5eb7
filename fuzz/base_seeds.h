#pragma once

#include <functional>
#include <string>

// Seeds for the message base targets: small bases made by each driver, whole and in
// the states a writer that died or a damaged disk leaves, each laid out as one input.

namespace veldc::fuzz {

using AddSeed = std::function<void(const std::string& target, const std::string& bytes)>;

void WriteBaseSeeds(const AddSeed& add);

}  // namespace veldc::fuzz
