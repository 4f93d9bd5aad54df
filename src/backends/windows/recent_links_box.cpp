#include "backends/windows/recent_links_box.h"

#include "backends/system_ports.h"
#include "backends/windows/com_object.h"
#include "backends/windows/com_ptr.h"
#include "backends/windows/gbk_wide.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <windows.h>
// After windows.h, which they need.
#include <shldisp.h>
#include <shlguid.h>
#include <shobjidl.h>

namespace zefra::windows_backend {

namespace {

// What the enumerator offers, shared with its clones: the system may enumerate on a
// thread of its own while the GUI thread records a link or the user types.
struct Offer {
    std::mutex mutex;
    std::vector<std::string> links;
    std::wstring typed;
};

// The entries as the autocompletion asks for them: a snapshot taken at each Reset, so
// that one pass sees one list.
class LinkEnumerator final : public ComObject<LinkEnumerator, IEnumString> {
public:
    explicit LinkEnumerator(std::shared_ptr<Offer> offer) : offer_(std::move(offer)) { Reset(); }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, LPOLESTR* strings, ULONG* fetched) override {
        if (strings == nullptr || (count != 1 && fetched == nullptr)) {
            return E_POINTER;
        }
        ULONG given = 0;
        for (; given < count && position_ < entries_.size(); ++given, ++position_) {
            const std::wstring& entry = entries_[position_];
            auto* copy =
                static_cast<LPOLESTR>(CoTaskMemAlloc((entry.size() + 1) * sizeof(wchar_t)));
            if (copy == nullptr) {
                while (given > 0) {
                    CoTaskMemFree(strings[--given]);
                }
                return E_OUTOFMEMORY;
            }
            std::copy(entry.c_str(), entry.c_str() + entry.size() + 1, copy);
            strings[given] = copy;
        }
        if (fetched != nullptr) {
            *fetched = given;
        }
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const std::size_t left = entries_.size() - position_;
        position_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        std::lock_guard<std::mutex> lock(offer_->mutex);
        entries_ = RecentLinkEntries(offer_->links, offer_->typed);
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumString** copy) override {
        if (copy == nullptr) {
            return E_POINTER;
        }
        auto* clone = new LinkEnumerator(offer_);
        clone->entries_ = entries_;
        clone->position_ = position_;
        *copy = clone;
        return S_OK;
    }

private:
    friend ComObject;
    ~LinkEnumerator() = default;

    void* Find(REFIID iid) {
        return IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IEnumString))
                   ? static_cast<IEnumString*>(this)
                   : nullptr;
    }

    std::shared_ptr<Offer> offer_;
    std::vector<std::wstring> entries_;
    std::size_t position_ = 0;
};

std::wstring Lowered(std::wstring text) {
    if (!text.empty() && text.size() <= MAXDWORD) {
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return text;
}

} // namespace

std::vector<std::wstring> RecentLinkEntries(const std::vector<std::string>& links,
                                            std::wstring_view typed) {
    const std::wstring wanted = Lowered(std::wstring(typed));
    std::vector<std::wstring> entries;
    for (const std::string& link : links) {
        std::wstring entry = WideFromUtf8(link);
        if (Lowered(entry).find(wanted) != std::wstring::npos) {
            entries.push_back(std::move(entry));
        }
    }
    if (!links.empty()) {
        entries.emplace_back(kClearRecentLinks);
    }
    return entries;
}

struct RecentLinksBox::Parts {
    std::shared_ptr<Offer> offer = std::make_shared<Offer>();
    ComPtr<LinkEnumerator> enumerator;
    ComPtr<IAutoComplete2> complete;
    ComPtr<IAutoCompleteDropDown> dropDown;
};

RecentLinksBox::RecentLinksBox(HWND edit, std::filesystem::path file)
    : edit_(edit), links_(SystemListFileStore(), std::move(file)),
      parts_(std::make_unique<Parts>()) {
    links_.Load();
    Parts& p = *parts_;
    p.offer->links = links_.Items();
    p.enumerator = ComPtr<LinkEnumerator>::Adopt(new LinkEnumerator(p.offer));
    if (edit_ == nullptr ||
        FAILED(CoCreateInstance(CLSID_AutoComplete, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IAutoComplete2), p.complete.ReceiveVoid())) ||
        !p.complete) {
        return;
    }
    if (FAILED(p.complete->Init(edit_, static_cast<IEnumString*>(p.enumerator.get()), nullptr,
                                nullptr))) {
        p.complete.Reset();
        return;
    }
    p.complete->SetOptions(ACO_AUTOSUGGEST | ACO_UPDOWNKEYDROPSLIST | ACO_NOPREFIXFILTERING);
    p.dropDown = p.complete.As<IAutoCompleteDropDown>();
}

// The autocompletion keeps itself, and with it the enumerator and the offer, until the
// edit goes.
RecentLinksBox::~RecentLinksBox() = default;

void RecentLinksBox::Record(std::wstring_view link) {
    links_.Add(Utf8FromWide(link));
    Refresh();
}

void RecentLinksBox::NoteTyped() {
    typed_ = Text();
    Refresh();
}

bool RecentLinksBox::MayPick(const MSG& message) const {
    if (!ListShown()) {
        return false;
    }
    if (message.message == WM_KEYDOWN) {
        return message.wParam == VK_RETURN && message.hwnd == edit_;
    }
    const bool button = message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONUP ||
                        message.message == WM_LBUTTONDBLCLK;
    const HWND top = GetAncestor(edit_, GA_ROOT);
    return button && message.hwnd != nullptr && message.hwnd != top && !IsChild(top, message.hwnd);
}

bool RecentLinksBox::ClearIfPicked() {
    if (!HoldsClearEntry() || ListShown()) {
        return false;
    }
    links_.Clear();
    Refresh();
    SetWindowTextW(edit_, typed_.c_str());
    const auto end = static_cast<WPARAM>(typed_.size());
    SendMessageW(edit_, EM_SETSEL, end, static_cast<LPARAM>(end));
    return true;
}

bool RecentLinksBox::HoldsClearEntry() const {
    return !links_.Items().empty() && Text() == kClearRecentLinks;
}

IEnumString* RecentLinksBox::Enumerator() const {
    return parts_->enumerator.get();
}

bool RecentLinksBox::ListShown() const {
    DWORD status = 0;
    return parts_->dropDown && SUCCEEDED(parts_->dropDown->GetDropDownStatus(&status, nullptr)) &&
           (status & ACDD_VISIBLE) != 0;
}

void RecentLinksBox::Refresh() {
    {
        std::lock_guard<std::mutex> lock(parts_->offer->mutex);
        parts_->offer->links = links_.Items();
        parts_->offer->typed = typed_;
    }
    // The autocompletion keeps what it last enumerated until told.
    if (parts_->dropDown) {
        parts_->dropDown->ResetEnumerator();
    }
}

std::wstring RecentLinksBox::Text() const {
    const int length = GetWindowTextLengthW(edit_);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(std::max(GetWindowTextW(edit_, text.data(), length + 1), 0)));
    return text;
}

} // namespace zefra::windows_backend
