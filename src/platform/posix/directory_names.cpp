#include "platform/directory_names.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/dir_entries.h"

namespace veldc::platform {
namespace {

// One directory's names in one block, NUL after each, and an index of their hashes
// ignoring case, sorted: a hundred thousand names cost little more than their own
// bytes, and a lookup is a binary search and a comparison or two.
struct Listing {
  std::string names;
  std::vector<std::pair<uint32_t, uint32_t>> index;  // hash, offset of the name
  // The directory as it was when read.
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};

  std::string_view At(uint32_t offset) const { return std::string_view(names.data() + offset); }
};

uint32_t HashIgnoringCase(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(c)));
    hash *= 16777619u;
  }
  return hash;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::toupper(static_cast<unsigned char>(a[i]));
    const int y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string KeyOf(std::string_view dir) {
  std::string key = dir.empty() ? std::string(".") : std::string(dir);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

std::map<std::string, Listing>& Listings() {
  static std::map<std::string, Listing> listings;
  return listings;
}

bool Read(const std::string& dir, Listing* listing) {
  listing->names.clear();
  listing->index.clear();
  const bool read = ForEachDirectoryEntry(dir, [&](std::string_view entry, EntryType) {
    listing->index.emplace_back(HashIgnoringCase(entry),
                                static_cast<uint32_t>(listing->names.size()));
    listing->names.append(entry);
    listing->names.push_back('\0');
    return true;
  });
  if (!read) return false;
  std::sort(listing->index.begin(), listing->index.end());
  return true;
}

CaseFoldLookup Find(const Listing& listing, std::string_view name) {
  const uint32_t hash = HashIgnoringCase(name);
  auto entry = std::lower_bound(listing.index.begin(), listing.index.end(),
                                std::make_pair(hash, uint32_t{0}));
  CaseFoldLookup found;
  for (; entry != listing.index.end() && entry->first == hash; ++entry) {
    const std::string_view candidate = listing.At(entry->second);
    if (CompareIgnoringCase(candidate, name) != 0) continue;
    if (found.kind == CaseFoldLookup::kFound) {
      found.kind = CaseFoldLookup::kAmbiguous;
      found.other = std::string(candidate);
      break;
    }
    found = {CaseFoldLookup::kFound, std::string(candidate), {}};
  }
  return found;
}

// A change this close to the reading may be followed by another one that leaves the
// times as they were: two seconds is the coarsest clock of the common file systems.
constexpr time_t kSettledSeconds = 3;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

CaseFoldLookup FindIgnoringCase(const std::string& dir, std::string_view name) {
  const std::string path = dir.empty() ? std::string(".") : dir;
  const std::string key = KeyOf(dir);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {CaseFoldLookup::kUnreadable, {}, {}};
  std::lock_guard<std::mutex> lock(Guard());
  auto& listings = Listings();
  auto it = listings.find(key);
  const bool kept = it != listings.end() && it->second.device == st.st_dev &&
                    it->second.inode == st.st_ino && SameTime(it->second.modified, st.st_mtim) &&
                    SameTime(it->second.changed, st.st_ctim);
  if (!kept) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    Listing listing;
    if (!Read(path, &listing)) {
      if (it != listings.end()) listings.erase(it);
      return {CaseFoldLookup::kUnreadable, {}, {}};
    }
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = st.st_mtim;
    listing.changed = st.st_ctim;
    const time_t latest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    if (now.tv_sec - latest >= kSettledSeconds) {
      it = listings.insert_or_assign(key, std::move(listing)).first;
    } else {
      if (it != listings.end()) listings.erase(it);
      return Find(listing, name);
    }
  }
  return Find(it->second, name);
}

}  // namespace veldc::platform
