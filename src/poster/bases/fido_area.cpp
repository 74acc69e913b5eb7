/*
 * Ties a *.MSG area to its directory and works out which message numbers are present there.
 * GetHighNumber and CountMessages search the directory afresh through ListNumbers. Saving goes
 * through ListForSaving, whose single scan is reused while listedForSaving_ stays set; GiveNumber
 * then counts on from highestSaved_.
 */
#include "poster/bases/fido_area.h"

#include <algorithm>
#include <new>

#include "platform/clock.h"
#include "platform/dir_search.h"
#include "platform/path.h"
#include "poster/file_ops.h"
#include "poster/text_utils.h"

namespace veldc::poster {

using namespace fido;

std::unique_ptr<FidoArea> FidoArea::Make() {
  std::unique_ptr<BufferedFile> compose = BufferedFile::Make(kBufferSize);
  std::unique_ptr<BufferedFile> read = BufferedFile::Make(kBufferSize);
  if (!compose || !read) return nullptr;
  // The constructor is protected, out of reach of std::make_unique; the nothrow form makes a
  // failed allocation return null, as for the two buffers.
  return std::unique_ptr<FidoArea>(new (std::nothrow)
                                       FidoArea(std::move(compose), std::move(read)));
}

FidoArea::FidoArea(std::unique_ptr<BufferedFile> compose, std::unique_ptr<BufferedFile> read)
    : compose_(std::move(compose)), read_(std::move(read)) {}

FidoArea::~FidoArea() {
  CloseRead();
  DiscardComposed();
}

void FidoArea::SetLocation(std::string_view location) {
  // The whole text is the directory: host paths are often longer than DOS ones.
  location_ = std::string(location);
  AddBackslash(location_);
  // Findings from the former directory must not number messages in the new one. highestSaved_ may
  // keep its old value, as clearing this flag forces it to be set again before use.
  listedForSaving_ = false;
  highestFromRecord_ = false;
  fresh_ = false;
  recordedStamp_ = {};
  swept_ = false;
  composerFiles_.clear();
}

uint16_t FidoArea::Open() {
  return 0;
}
uint16_t FidoArea::Close() {
  return 0;
}
uint16_t FidoArea::Create(uint16_t, uint16_t) {
  return 0;
}

bool FidoArea::Exists() {
  return platform::IsDirectory(location_);
}

std::string FidoArea::PathOf(std::string_view name) const {
  return location_ + std::string(name);
}

bool FidoArea::ListNumbers(std::vector<int32_t>* numbers) const {
  // Cleared before the search, so after a failure GetHighNumber gives 1 and CountMessages 0.
  numbers->clear();
  std::vector<std::string> names;
  if (platform::FindFileNames(PathOf(kMessagePattern),
                              platform::kAttrReadOnly | platform::kAttrArchive, &names) != 0)
    return false;
  for (const std::string& name : names) {
    int32_t number = 0;
    if (MessageNumberOf(name, &number)) numbers->push_back(number);
  }
  // std::unique drops only neighbouring duplicates, and GetHighNumber takes the last element as
  // the highest.
  std::sort(numbers->begin(), numbers->end());
  // 2.msg and 2.MSG side by side are one number.
  numbers->erase(std::unique(numbers->begin(), numbers->end()), numbers->end());
  return true;
}

bool FidoArea::ListForSaving() {
  if (listedForSaving_) return true;
  std::vector<std::string> names;
  if (platform::FindFileNames(PathOf("*.*"), platform::kAttrReadOnly | platform::kAttrArchive,
                              &names) != 0)
    return false;
  // The floor of 1 makes 2 the first number tried in an empty directory; with 2, 5 and 7 present,
  // 8 is tried first.
  highestSaved_ = 1;
  listedAt_ = platform::UnixTimeNow();
  // With a real listing behind it, GiveNumber answers a taken number by trying the next, without
  // listing again.
  highestFromRecord_ = false;
  fresh_ = true;
  composerFiles_.clear();
  // The message being saved is the one composer's file sure to be alive.
  const std::string own = platform::NamePart(tempName_);
  for (const std::string& name : names) {
    int32_t number = 0;
    if (MessageNumberOf(name, &number)) {
      highestSaved_ = std::max(highestSaved_, number);
    } else if (IsComposerFileName(name) && name != own) {
      composerFiles_.push_back(name);
    }
  }
  listedForSaving_ = true;
  return true;
}

int32_t FidoArea::GetHighNumber() {
  std::vector<int32_t> numbers;
  ListNumbers(&numbers);
  return numbers.empty() ? 1 : std::max<int32_t>(numbers.back(), 1);
}

int32_t FidoArea::CountMessages() {
  std::vector<int32_t> numbers;
  ListNumbers(&numbers);
  return static_cast<int32_t>(numbers.size());
}

void FidoArea::SetMailType(MailType) {}
uint16_t FidoArea::GetBoard() {
  return 0;
}
void FidoArea::RewriteHeader() {}

}  // namespace veldc::poster
