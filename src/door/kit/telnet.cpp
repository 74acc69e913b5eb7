/*
 * Runs received bytes through a five-state machine kept in the object, which is what lets a
 * command straddle two calls. Finished option requests go to Negotiate, which compares them with
 * two tables of agreed options, updates the tables and appends any answer to the reply. Escape is
 * the outbound half and touches none of that state.
 */
#include "door/kit/telnet.h"

namespace veldc::kit {
namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kAyt = 246, kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

void Send(std::string* reply, uint8_t verb, uint8_t option) {
  reply->push_back(static_cast<char>(kIac));
  reply->push_back(static_cast<char>(verb));
  reply->push_back(static_cast<char>(option));
}

}  // namespace

TelnetFilter::TelnetFilter() {
  // The BBS negotiated the session before handing it over: it echoes and does not
  // send go-aheads, and so do we.
  weWill_[kEcho] = true;
  weWill_[kSuppressGoAhead] = true;
}

// Answers only requests that would change an option's state, so that two sides can
// never loop on each other's answers.
void TelnetFilter::Negotiate(uint8_t verb, uint8_t option, std::string* reply) {
  // Echo is supported on this side alone: DO ECHO can be agreed to, but a client's WILL ECHO is
  // answered with DONT.
  bool supportedHere = option == kEcho || option == kSuppressGoAhead || option == kBinary;
  bool supportedThere = option == kSuppressGoAhead || option == kBinary;
  switch (verb) {
    case kDo:
      if (!supportedHere) {
        Send(reply, kWont, option);
      } else if (!weWill_[option]) {
        // After construction DO ECHO is silent, since echo is already on; the first DO BINARY gets
        // WILL BINARY and a repeat gets nothing.
        weWill_[option] = true;
        Send(reply, kWill, option);
      }
      break;
    case kDont:
      if (weWill_[option]) {
        weWill_[option] = false;
        Send(reply, kWont, option);
      }
      break;
    case kWill:
      if (!supportedThere) {
        Send(reply, kDont, option);
      } else if (!theyWill_[option]) {
        theyWill_[option] = true;
        Send(reply, kDo, option);
      }
      break;
    case kWont:
      if (theyWill_[option]) {
        theyWill_[option] = false;
        Send(reply, kDont, option);
      }
      break;
    default:
      break;
  }
}

void TelnetFilter::Receive(std::string_view bytes, std::string* data, std::string* reply) {
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case kData:
        if (b == kIac)
          state_ = kCommand;
        else
          data->push_back(ch);
        break;
      case kCommand:
        if (b == kIac) {
          // A doubled 0xFF stands for one data byte, the reverse of Escape.
          data->push_back(ch);
          state_ = kData;
        } else if (b >= kWill && b <= kDont) {
          // Kept in a member because the option byte may arrive in the next call; 251 to 254 are
          // exactly the four negotiation verbs.
          verb_ = b;
          state_ = kOption;
        } else if (b == kSb) {
          state_ = kSub;
        } else {
          if (b == kAyt) reply->append("\r\n[Yes]\r\n");
          state_ = kData;  // NOP, break, go-ahead and the like carry nothing for the door
        }
        break;
      case kOption:
        Negotiate(verb_, b, reply);
        state_ = kData;
        break;
      case kSub:
        // Subnegotiation contents are dropped, not passed on as data.
        if (b == kIac) state_ = kSubCommand;
        break;
      case kSubCommand:
        // Only IAC SE ends the block; a doubled 0xFF inside it returns to skipping.
        state_ = b == kSe ? kData : kSub;
        break;
    }
  }
}

std::string TelnetFilter::Escape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    out.push_back(ch);
    if (static_cast<uint8_t>(ch) == kIac) out.push_back(ch);
  }
  return out;
}

}  // namespace veldc::kit
