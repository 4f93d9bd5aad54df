#include "backends/windows/dispatch_automation.h"

#include "text/utf8_gbk.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zefra::windows_backend {

namespace {

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "OLE strings are UTF-16");

// A VARIANT cleared when it goes.
struct ClearedVariant {
    ClearedVariant() { VariantInit(&value); }
    ~ClearedVariant() { VariantClear(&value); }
    ClearedVariant(const ClearedVariant&) = delete;
    ClearedVariant& operator=(const ClearedVariant&) = delete;

    VARIANT value;
};

BSTR WideStringOf(const Text& text, CodePage& codePage) {
    const std::u16string wide = GbkToUtf16(text, codePage);
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()),
                             static_cast<UINT>(wide.size()));
}

// The arguments as Invoke takes them: the last one first. Cleared when they go.
class Arguments {
public:
    Arguments(const std::vector<Variant>& values, CodePage& codePage) : variants_(values.size()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            VARIANT& slot = variants_[values.size() - 1 - i];
            VariantInit(&slot);
            if (const auto* b = std::get_if<bool>(&values[i])) {
                V_VT(&slot) = VT_BOOL;
                V_BOOL(&slot) = *b ? VARIANT_TRUE : VARIANT_FALSE;
            } else if (const auto* n = std::get_if<std::int32_t>(&values[i])) {
                V_VT(&slot) = VT_I4;
                V_I4(&slot) = *n;
            } else if (const auto* d = std::get_if<double>(&values[i])) {
                V_VT(&slot) = VT_R8;
                V_R8(&slot) = *d;
            } else if (const auto* t = std::get_if<Text>(&values[i])) {
                V_VT(&slot) = VT_BSTR;
                V_BSTR(&slot) = WideStringOf(*t, codePage);
            }
        }
    }
    ~Arguments() {
        for (VARIANT& slot : variants_) {
            VariantClear(&slot);
        }
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    VARIANT* data() { return variants_.empty() ? nullptr : variants_.data(); }
    UINT count() const { return static_cast<UINT>(variants_.size()); }

private:
    std::vector<VARIANT> variants_;
};

// A whole number as the port's 32-bit integer where it fits, else as a double.
template <typename Whole>
Variant NumberOf(Whole value) {
    if constexpr (std::numeric_limits<Whole>::is_signed) {
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(value);
        }
    } else if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return static_cast<std::int32_t>(value);
    }
    return static_cast<double>(value);
}

void FreeExceptionInfo(EXCEPINFO& exception) {
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

constexpr unsigned short kGet = DISPATCH_PROPERTYGET;
constexpr unsigned short kMethod = DISPATCH_METHOD;
constexpr unsigned short kPut = DISPATCH_PROPERTYPUT;
constexpr unsigned short kPutRef = DISPATCH_PROPERTYPUTREF;

} // namespace

DispatchAutomation::DispatchAutomation(CodePage& codePage) : codePage_(&codePage) {}

DispatchAutomation::~DispatchAutomation() {
    // Emptied before the references go, since an object's release may run code that
    // reaches this table.
    std::unordered_map<ObjectId, Held> released;
    released.swap(held_);
}

ObjectId DispatchAutomation::Hold(ComPtr<IDispatch> object) {
    if (!object) {
        return kNoObject;
    }
    const ObjectId id = nextId_++;
    held_.emplace(id, Held{std::move(object), 1});
    return id;
}

bool DispatchAutomation::Invoke(ObjectId target, const Text& name,
                                std::initializer_list<unsigned short> flags,
                                const std::vector<Variant>& arguments, VARIANT& result) {
    const auto it = held_.find(target);
    if (it == held_.end()) {
        return false;
    }
    // The call may run code that releases the id (a nested handler); the object stays
    // alive for the call's length through a reference of its own.
    const ComPtr<IDispatch> object = it->second.object;
    const std::u16string wide = GbkToUtf16(name, *codePage_);
    std::wstring memberName(wide.begin(), wide.end());
    LPOLESTR names[] = {memberName.data()};
    DISPID member = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member))) {
        return false;
    }
    Arguments passed(arguments, *codePage_);
    DISPID putArgument = DISPID_PROPERTYPUT;
    for (const unsigned short flag : flags) {
        const bool put = flag == kPut || flag == kPutRef;
        if (put && passed.count() == 0) {
            continue; // a write without a value is no form of the member
        }
        DISPPARAMS parameters{passed.data(), put ? &putArgument : nullptr, passed.count(),
                              put ? 1u : 0u};
        EXCEPINFO exception{};
        UINT argumentError = 0;
        VariantClear(&result);
        const HRESULT hr = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flag, &parameters,
                                          put ? nullptr : &result, &exception, &argumentError);
        if (SUCCEEDED(hr)) {
            return true;
        }
        if (hr == DISP_E_EXCEPTION) {
            // The member ran and raised: trying it in another form would run it again.
            FreeExceptionInfo(exception);
            return false;
        }
    }
    VariantClear(&result);
    return false;
}

Variant DispatchAutomation::ValueOf(VARIANT& result) {
    ClearedVariant direct;
    VARIANT* value = &result;
    if ((V_VT(&result) & VT_BYREF) != 0) {
        if (FAILED(VariantCopyInd(&direct.value, &result))) {
            return {};
        }
        value = &direct.value;
    }
    switch (V_VT(value)) {
    case VT_BSTR:
        return Utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(V_BSTR(value)),
                                              SysStringLen(V_BSTR(value))),
                          *codePage_);
    case VT_BOOL:
        return V_BOOL(value) != VARIANT_FALSE;
    case VT_I1:
        return std::int32_t{V_I1(value)};
    case VT_UI1:
        return std::int32_t{V_UI1(value)};
    case VT_I2:
        return std::int32_t{V_I2(value)};
    case VT_UI2:
        return std::int32_t{V_UI2(value)};
    case VT_I4:
        return std::int32_t{V_I4(value)};
    case VT_INT:
        return std::int32_t{V_INT(value)};
    case VT_UI4:
        return NumberOf(V_UI4(value));
    case VT_UINT:
        return NumberOf(V_UINT(value));
    case VT_I8:
        return NumberOf(V_I8(value));
    case VT_UI8:
        return NumberOf(V_UI8(value));
    case VT_R4:
        return double{V_R4(value)};
    case VT_R8:
        return V_R8(value);
    case VT_CY:
    case VT_DECIMAL: {
        ClearedVariant number;
        if (FAILED(VariantChangeType(&number.value, value, 0, VT_R8))) {
            return {};
        }
        return V_R8(&number.value);
    }
    default:
        // Empty, null, objects (which are no value), dates, errors, arrays.
        return {};
    }
}

ObjectId DispatchAutomation::ObjectOf(VARIANT& result) {
    ClearedVariant direct;
    VARIANT* value = &result;
    if ((V_VT(&result) & VT_BYREF) != 0) {
        if (FAILED(VariantCopyInd(&direct.value, &result))) {
            return kNoObject;
        }
        value = &direct.value;
    }
    if (V_VT(value) == VT_DISPATCH) {
        return Hold(ComPtr<IDispatch>::Share(V_DISPATCH(value)));
    }
    if (V_VT(value) == VT_UNKNOWN) {
        return Hold(ComPtr<IUnknown>::Share(V_UNKNOWN(value)).As<IDispatch>(IID_IDispatch));
    }
    return kNoObject;
}

ObjectId DispatchAutomation::GetObject(ObjectId target, const Text& name) {
    ClearedVariant result;
    return Invoke(target, name, {kGet, kMethod}, {}, result.value) ? ObjectOf(result.value)
                                                                   : kNoObject;
}

Variant DispatchAutomation::Get(ObjectId target, const Text& name) {
    ClearedVariant result;
    return Invoke(target, name, {kGet, kMethod}, {}, result.value) ? ValueOf(result.value)
                                                                   : Variant();
}

ObjectId DispatchAutomation::CallObject(ObjectId target, const Text& name,
                                        const std::vector<Variant>& arguments) {
    ClearedVariant result;
    return Invoke(target, name, {kMethod, kGet, kPut, kPutRef}, arguments, result.value)
               ? ObjectOf(result.value)
               : kNoObject;
}

Variant DispatchAutomation::Call(ObjectId target, const Text& name,
                                 const std::vector<Variant>& arguments) {
    ClearedVariant result;
    return Invoke(target, name, {kMethod, kGet, kPut, kPutRef}, arguments, result.value)
               ? ValueOf(result.value)
               : Variant();
}

bool DispatchAutomation::Put(ObjectId target, const Text& name, const Variant& value) {
    ClearedVariant result;
    return Invoke(target, name, {kPut, kPutRef, kMethod}, {value}, result.value);
}

bool DispatchAutomation::IsLive(ObjectId object) {
    const auto it = held_.find(object);
    return it != held_.end() && it->second.object;
}

void DispatchAutomation::AddRef(ObjectId object) {
    const auto it = held_.find(object);
    if (it != held_.end()) {
        ++it->second.count;
    }
}

void DispatchAutomation::Release(ObjectId object) {
    const auto it = held_.find(object);
    if (it == held_.end() || --it->second.count > 0) {
        return;
    }
    // Out of the table first: the object's release may run code that reaches it.
    const ComPtr<IDispatch> released = std::move(it->second.object);
    held_.erase(it);
}

} // namespace zefra::windows_backend
