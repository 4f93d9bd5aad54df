#include "contract/backend_under_test.h"

#include "backends/linux/curl_internet_api.h"
#include "backends/linux/request_kind.h"
#include "filtering/element_hiding.h"
#include "filtering/filter_lists.h"
#include "filtering/request_filter.h"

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

namespace zefra::testing {

namespace {

// What WebKit puts in a request of each kind (as the web process extension reads it):
// the Fetch destination, or for a page's new window the view's own navigation.
std::string_view DestinationOf(RequestKind kind) {
    switch (kind) {
    case RequestKind::Document:
        return "document";
    case RequestKind::Subdocument:
        return "iframe";
    case RequestKind::Script:
        return "script";
    case RequestKind::Image:
        return "image";
    case RequestKind::Stylesheet:
        return "style";
    case RequestKind::Media:
        return "video";
    case RequestKind::Font:
        return "font";
    case RequestKind::XmlHttpRequest:
        return "empty";
    case RequestKind::Object:
        return "object";
    default:
        return "";
    }
}

class WebExtensionFilterUnderTest final : public FilterEngineUnderTest {
public:
    explicit WebExtensionFilterUnderTest(const FilterList& list)
        : requests_({&list}), popups_(std::vector<FilterList>{PopupRules(list)}),
          popupFilter_({&popups_.front()}), hiding_({&list}) {}

    bool Blocks(std::string_view address, std::string_view page, RequestKind kind) override {
        if (kind == RequestKind::Popup) {
            // New windows are decided in the program's own process, on the rules for them.
            return popupFilter_.Blocks({address, page, RequestKind::Popup});
        }
        const RequestKind seen = linux_backend::KindOfRequest(DestinationOf(kind), "", address,
                                                              kind == RequestKind::Document);
        return requests_.Blocks({address, kind == RequestKind::Document ? address : page, seen});
    }

    bool Hides(std::string_view host, std::string_view selector) override {
        const std::string rule = std::string(selector) + "{display:none!important}\n";
        const std::string sheet = hiding_.StyleSheetFor(host, true);
        return sheet.starts_with(rule) || sheet.find("\n" + rule) != std::string::npos;
    }

private:
    RequestFilter requests_;
    std::vector<FilterList> popups_;
    RequestFilter popupFilter_;
    ElementHiding hiding_;
};

} // namespace

std::unique_ptr<FilterEngineUnderTest> MakeFilterEngineUnderTest(const FilterList& list) {
    return std::make_unique<WebExtensionFilterUnderTest>(list);
}

} // namespace zefra::testing
