#include "contract/backend_under_test.h"

#include "backends/linux/curl_internet_api.h"

namespace zefra::testing {

namespace {

class CurlStackUnderTest final : public HttpStackUnderTest {
public:
    explicit CurlStackUnderTest(EventPump* waitingEvents) : internet_(Settings(), waitingEvents) {
        internet_.SetCookieSink([this](const Text& url, const Text& name, const Text& data) {
            cookies_.push_back(url + " | " + name + " | " + data);
        });
    }
    InternetApi& Internet() override { return internet_; }
    std::vector<std::string> HandedOverCookies() override { return cookies_; }

private:
    static linux_backend::CurlSettings Settings() {
        linux_backend::CurlSettings settings;
        settings.connectTimeout = std::chrono::milliseconds(2000);
        settings.receiveTimeout = std::chrono::milliseconds(400);
        return settings;
    }

    std::vector<std::string> cookies_;
    linux_backend::CurlInternetApi internet_;
};

} // namespace

std::unique_ptr<HttpStackUnderTest> MakeHttpStackUnderTest(EventPump* waitingEvents) {
    return std::make_unique<CurlStackUnderTest>(waitingEvents);
}

// The request goes out as the header text says (see CurlInternetApi).
std::string ComparableRequest(const std::string& request) {
    return request;
}

// ICU's windows-936 table reads exactly the pairs of IsCodePagePair as one character.
bool HasCodePageDifference(CodePageDifference) {
    return false;
}

} // namespace zefra::testing
