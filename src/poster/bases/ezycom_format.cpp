/*
 * Builds the names of an area's files and directory, converts addressee index records to and from
 * their stored bytes, and computes the key those records are looked up by.
 */
#include "poster/bases/ezycom_format.h"

#include "poster/crc32.h"
#include "poster/text_utils.h"
#include "shared/record_bytes.h"

namespace veldc::poster::ezycom {

using shared::GetU16;
using shared::GetU32;
using shared::PutU16;
using shared::PutU32;

namespace {

std::string Digits(int area) {
  return PadLeft(NumberText(area), '0', 3);
}

}  // namespace

std::string HeaderFileName(int area) {
  return "msgh" + Digits(area) + ".bbs";
}

std::string TextFileName(int area) {
  return "msgt" + Digits(area) + ".bbs";
}

std::string AreaDirName(int area) {
  // Areas count from 1, hence the subtraction: area 100 gives 99 / 100 + 1 = 1, area 101 gives 2.
  return "AREA" + NumberText((area - 1) / kAreasPerDir + 1);
}

void FastRecord::Encode(uint8_t* record) const {
  PutU32(record + kFastKey, key);
  PutU16(record + kFastArea, area);
  PutU16(record + kFastNumber, number);
}

FastRecord FastRecord::Decode(const uint8_t* record) {
  FastRecord r;
  r.key = GetU32(record + kFastKey);
  r.area = GetU16(record + kFastArea);
  r.number = GetU16(record + kFastNumber);
  return r;
}

uint32_t AddresseeKey(const std::string& name) {
  uint32_t crc = 0xFFFFFFFF;
  // Cut before hashing, so a long name gets the same key as its stored form.
  for (char c : UpperCase(CutTo(name, kNameMax))) crc = Crc32Update(static_cast<uint8_t>(c), crc);
  return crc;
}

// Each string takes a length byte plus its maximum: 113 + 1 + 72 = 186.
static_assert(kHdrSubject + 1 + kSubjectMax == kHeaderSize);
static_assert(kHdrFrom + 1 + kNameMax == kHdrSubject);
static_assert(kHdrTo + 1 + kNameMax == kHdrFrom);
static_assert(kFastNumber + 2 == kFastSize);

}  // namespace veldc::poster::ezycom
