// What each backend's test suite supplies to the contract suites (tests/contract), which
// every backend must pass: its HTTP stack with short time-outs, and a view of the
// cookies that the stack handed to the store the hosted browser reads.
#pragma once

#include "net/event_pump.h"
#include "net/internet_api.h"

#include <memory>
#include <string>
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

} // namespace zefra::testing
