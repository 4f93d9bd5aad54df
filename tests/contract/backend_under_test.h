// What each backend's test suite supplies to the contract suites (tests/contract), which
// every backend must pass: its HTTP stack with short time-outs, a view of the cookies
// that the stack handed to the store the hosted browser reads, and the few ways in which
// its platform is known to differ where the platform decides.
#pragma once

#include "filtering/filter_rules.h"
#include "net/event_pump.h"
#include "net/internet_api.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zefra::testing {

class HttpStackUnderTest {
public:
    virtual ~HttpStackUnderTest() = default;
    virtual InternetApi& Internet() = 0;
    // Every cookie that SetCookie accepted, as "url | name | data", in order.
    virtual std::vector<std::string> HandedOverCookies() = 0;
};

// Connect time-out 2 s, 400 ms of silence ends a body. `waitingEvents`, when given,
// run while a read waits for the network.
std::unique_ptr<HttpStackUnderTest> MakeHttpStackUnderTest(EventPump* waitingEvents = nullptr);

// A request as it arrived on the wire (request line, header lines, blank line, body; or
// a request line alone), in the form in which the exact-bytes cases compare it with what
// the caller asked for. A platform's stack may rewrite the text it is handed without
// changing its meaning; each backend's form undoes exactly the rewrites of its stack and
// keeps the request line, every header line the caller gave (name, value, order) and
// the body. It is applied to the expected and the sent text alike.
std::string ComparableRequest(const std::string& request);

// Readings of code page 936 in which a backend's platform table is known to differ from
// the other backends', until all of them share one table. The contract cases leave out
// what a difference covers and check everything else.
enum class CodePageDifference {
    // A byte 0x81-0xFE and whatever byte follows it are read as one character, "?" when
    // the pair is not defined.
    LeadByteTakesAnyNextByte,
};
bool HasCodePageDifference(CodePageDifference difference);

// The ad filter as the backend applies it to its engine's requests and frames: a request
// described as the shared table does, turned into what the engine reports of it, and
// decided there; a frame of `host`, and whether the backend's hiding for it holds
// `selector`.
class FilterEngineUnderTest {
public:
    virtual ~FilterEngineUnderTest() = default;
    virtual bool Blocks(std::string_view address, std::string_view page, RequestKind kind) = 0;
    virtual bool Hides(std::string_view host, std::string_view selector) = 0;
};

std::unique_ptr<FilterEngineUnderTest> MakeFilterEngineUnderTest(const FilterList& list);

} // namespace zefra::testing
