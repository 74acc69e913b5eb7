#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_context.h"

// A caller's request to have the balance sent as a cheque: appended to the refund
// request file, which collects the requests the poster has not posted yet, and posted
// to the sysop.

namespace veldc::door {

struct ChequeDetails {
  std::string payee;
  std::string line1;
  std::string line2;
  std::string city;
};

// The bytes one request adds to the refund request file.
std::string RefundRequestBytes(std::string_view callerName, const ChequeDetails& cheque,
                               int64_t amount);

// Records the request for `amount` and clears the balance, then has the poster post
// the file when there is one. The request and the cleared balance stand or fall
// together: when the request cannot be recorded the balance stays, the caller is told
// and the log says why. True when recorded.
bool RecordRefundRequest(DoorContext& ctx, const ChequeDetails& cheque, int64_t amount);

}  // namespace veldc::door
