#include <cstdio>

#include "door/kit/drop_formats.h"
#include "shared/caller_name.h"
#include "shared/record_bytes.h"

namespace veldc::kit {
namespace {

using shared::GetI32;
using shared::GetU16;
using shared::PutI32;
using shared::PutU16;

// Offsets of the fields the kit uses, by record layout.
struct Layout {
  size_t name, location, dataPhone, voicePhone, attribute, flags, credit, security, group;
  bool wideCredit;  // i32 rather than u16
  bool wideGroup;   // u16 rather than u8
  size_t timeLimit;
  size_t handle, firstDate, birthDate, subDate;  // 0: not in this form
  size_t dataPhoneLength, voicePhoneLength;
  size_t userRecord;
};

// Doubles as the mark for a field the form lacks: Fits refuses offset 0, so reads and writes of it
// are skipped without a test of the form.
constexpr size_t kNone = 0;

// The 158-byte user record of forms S, Q and R1 at 241, then the session part.
constexpr Layout kShortRecord = {241,   277, 319,   332,   360,   361,   365, 373, 393, false,
                                 false, 435, kNone, kNone, kNone, kNone, 12,  12,  445};
// The 1016-byte RemoteAccess 2.x user record at 241.
constexpr Layout kRa2Record = {241,  277,  628, 644,  675,  677,  681, 691, 726, true,
                               true, 1293, 507, 1128, 1137, 1146, 15,  15,  1299};

constexpr size_t kSessionCredit = 441;      // i32 beside the user record's u16
constexpr size_t kRa2CenturyPrefix = 1235;  // PString[2] "19"/"20" of the expiry (2.6x)
constexpr size_t kRa2DoesAvatar = 2275;
constexpr size_t kRa2RipMode = 2276;
constexpr size_t kR1Handle = 929, kR1FirstDate = 1046, kR1BirthDate = 1080, kR1SubDate = 1089;

Layout LayoutFor(DropFileKind kind) {
  if (kind == DropFileKind::kExitInfoR2) return kRa2Record;
  Layout l = kShortRecord;
  if (kind == DropFileKind::kExitInfoR1) {
    l.handle = kR1Handle;
    l.firstDate = kR1FirstDate;
    l.birthDate = kR1BirthDate;
    l.subDate = kR1SubDate;
  }
  return l;
}

bool Fits(const std::vector<uint8_t>& image, size_t offset, size_t size) {
  return offset != kNone && offset + size <= image.size();
}

std::string PString(const std::vector<uint8_t>& image, size_t offset, size_t maxLength) {
  if (!Fits(image, offset, maxLength + 1)) return {};
  // The length byte comes from the file and may exceed the field, so it is cut to maxLength; a 40
  // in a 35-character field reads 35 characters.
  size_t length = std::min<size_t>(image[offset], maxLength);
  return std::string(reinterpret_cast<const char*>(&image[offset + 1]), length);
}

void PutPString(std::vector<uint8_t>* image, size_t offset, size_t maxLength,
                std::string_view text) {
  // Makes no bounds check: the caller has to make sure that maxLength + 1 bytes fit. Bytes behind
  // the text are zeroed, so nothing of a longer old value stays.
  size_t length = std::min(text.size(), maxLength);
  (*image)[offset] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < maxLength; ++i)
    (*image)[offset + 1 + i] = i < length ? static_cast<uint8_t>(text[i]) : 0;
}

bool GroupInForm(DropFileKind kind) {
  return kind != DropFileKind::kExitInfoQ;
}

// The date as it goes into an 8-character field: the year modulo 100.
bool StoredDate(const std::string& kitDate, std::string* stored, int* fullYear) {
  DateParts d;
  if (!ParseDate(kitDate, &d)) return false;
  char out[16];
  std::snprintf(out, sizeof out, "%02d-%02d-%02d", d.month, d.day, d.year % 100);
  *stored = out;
  // Three digits count from 1900, so 103 is 2003. Shorter years turn at 80: 79 becomes 2079 and 80
  // becomes 1980.
  if (d.yearDigits == 3)
    *fullYear = 1900 + d.year;
  else if (d.yearDigits == 4)
    *fullYear = d.year;
  else
    *fullYear = d.year < 80 ? 2000 + d.year : 1900 + d.year;
  return true;
}

bool IsDigit(uint8_t b) {
  return b >= '0' && b <= '9';
}

}  // namespace

DropFileKind ExitInfoKindForSize(int64_t size) {
  if (size < 452) return DropFileKind::kDorinfo;
  if (size <= 476) return DropFileKind::kExitInfoS;
  if (size <= 1492) return DropFileKind::kExitInfoQ;
  if (size <= 2362) return DropFileKind::kExitInfoR1;
  return DropFileKind::kExitInfoR2;
}

void ParseExitInfo(const std::vector<uint8_t>& image, DropFileKind kind, const DorinfoGaps& gaps,
                   KitControl* c) {
  Layout l = LayoutFor(kind);
  std::string name = PString(image, l.name, 35);
  if (!name.empty()) c->CallerName = shared::CallerName(name);
  std::string location = PString(image, l.location, 25);
  if (!location.empty()) c->CallerLocation = CutText(location, kLocationLength);
  c->DataPhone = PString(image, l.dataPhone, l.dataPhoneLength);
  c->VoicePhone = PString(image, l.voicePhone, l.voicePhoneLength);
  if (Fits(image, l.handle, 36)) c->CallerHandle = PString(image, l.handle, 35);
  if (Fits(image, l.firstDate, 9)) c->FirstCallDate = KitDate(PString(image, l.firstDate, 8));
  if (Fits(image, l.birthDate, 9)) c->BirthDate = KitDate(PString(image, l.birthDate, 8));
  if (Fits(image, l.subDate, 9)) c->SubscriptionDate = KitDate(PString(image, l.subDate, 8));
  if (Fits(image, l.security, 2)) c->SecurityLevel = GetU16(&image[l.security]);
  c->UserNumber.clear();
  if (Fits(image, l.userRecord, 2))
    c->UserNumber = std::to_string(shared::GetI16(&image[l.userRecord]));
  if (Fits(image, l.flags, 4))
    for (size_t i = 0; i < 4; ++i) c->CallerFlags[i] = image[l.flags + i];
  if (Fits(image, l.credit, 4) && l.wideCredit)
    c->NetmailCredit = GetI32(&image[l.credit]);
  else if (Fits(image, l.credit, 2))
    c->NetmailCredit = GetU16(&image[l.credit]);
  c->CallerGroup = 0;
  if (GroupInForm(kind) && Fits(image, l.group, 2))
    c->CallerGroup = l.wideGroup ? GetU16(&image[l.group]) : image[l.group];

  if (gaps.baud && image.size() >= 2) c->Baud = GetU16(&image[0]);
  if (gaps.ansi && Fits(image, l.attribute, 1)) c->AnsiCapable = (image[l.attribute] & 0x08) != 0;
  if (gaps.minutes && Fits(image, l.timeLimit, 2))
    c->MinutesLeft =
        ClampI16(kind == DropFileKind::kExitInfoR2 ? GetU16(&image[l.timeLimit])
                                                   : shared::GetI16(&image[l.timeLimit]));
  if (kind == DropFileKind::kExitInfoR2) {
    bool avatar = (Fits(image, l.attribute + 1, 1) && (image[l.attribute + 1] & 0x02) != 0) ||
                  (Fits(image, kRa2DoesAvatar, 1) && image[kRa2DoesAvatar] != 0);
    c->AvatarCapable = avatar;
    c->RipCapable = Fits(image, kRa2RipMode, 1) && image[kRa2RipMode] != 0;
  }
}

void PatchExitInfo(DropFileKind kind, const KitControl& c, std::vector<uint8_t>* image) {
  Layout l = LayoutFor(kind);
  std::vector<uint8_t>& img = *image;
  if (Fits(img, l.security, 2)) PutU16(&img[l.security], c.SecurityLevel);
  if (Fits(img, l.flags, 4))
    for (size_t i = 0; i < 4; ++i) img[l.flags + i] = c.CallerFlags[i];

  long credit = c.NetmailCredit;
  if (l.wideCredit) {
    if (Fits(img, l.credit, 4)) PutI32(&img[l.credit], c.NetmailCredit);
  } else {
    if (Fits(img, l.credit, 2)) PutU16(&img[l.credit], ClampU16(credit));
    // The session's 32-bit credit: in forms Q and R1 always, in form S only in the two
    // sizes whose layout is known to reach it.
    bool sessionCredit = kind != DropFileKind::kExitInfoS || img.size() == 454 || img.size() == 476;
    if (sessionCredit && Fits(img, kSessionCredit, 4))
      PutI32(&img[kSessionCredit], c.NetmailCredit);
  }

  if (GroupInForm(kind) && Fits(img, l.group, 2)) {
    if (l.wideGroup)
      PutU16(&img[l.group], c.CallerGroup);
    else
      img[l.group] = static_cast<uint8_t>(c.CallerGroup > 255 ? 255 : c.CallerGroup);
  }

  if (!Fits(img, l.subDate, 9)) return;
  std::string current = KitDate(PString(img, l.subDate, 8));
  if (c.SubscriptionDate.empty()) {
    if (img[l.subDate] != 0 && !current.empty()) PutPString(image, l.subDate, 8, "");
    return;
  }
  // An expiry the visit did not change keeps the file's own spelling of it.
  if (current == c.SubscriptionDate) return;
  std::string stored;
  int fullYear = 0;
  if (!StoredDate(c.SubscriptionDate, &stored, &fullYear)) return;  // unreadable: keep the file's
  if (PString(img, l.subDate, 8) != stored) PutPString(image, l.subDate, 8, stored);
  if (kind == DropFileKind::kExitInfoR2 && Fits(img, kRa2CenturyPrefix, 3) &&
      img[kRa2CenturyPrefix] == 2 && IsDigit(img[kRa2CenturyPrefix + 1]) &&
      IsDigit(img[kRa2CenturyPrefix + 2])) {
    int century = fullYear / 100;
    img[kRa2CenturyPrefix + 1] = static_cast<uint8_t>('0' + century / 10 % 10);
    img[kRa2CenturyPrefix + 2] = static_cast<uint8_t>('0' + century % 10);
  }
}

}  // namespace veldc::kit
