// Automation over COM late binding: ids are keys of a table of held IDispatch
// references, members are found by GetIDsOfNames (which ignores case, as the object
// model's own implementations do) and reached by Invoke.
//
// Each id holds exactly one COM reference, however many handles share the id: the
// port's AddRef and Release count on the id, and the COM reference is released once,
// when that count reaches zero. Ids are never handed out twice.
//
// Every operation is answered at once; nothing is queued. Failures (an unknown name,
// an HRESULT error, an exception raised by the member) give the empty value and are
// never thrown. The calling thread must be in the COM apartment that the objects were
// handed to (the GUI thread, which the GUI host initialises for OLE).
#pragma once

#include "backends/windows/com_ptr.h"
#include "page/automation.h"
#include "text/code_page.h"

#include <cstddef>
#include <initializer_list>
#include <oaidl.h>
#include <unordered_map>

namespace zefra::windows_backend {

class DispatchAutomation final : public Automation {
public:
    // Texts cross to and from the objects' wide strings through `codePage`'s 936.
    explicit DispatchAutomation(CodePage& codePage);
    // Releases what is still held; no handle of this automation may be used afterwards.
    ~DispatchAutomation() override;
    DispatchAutomation(const DispatchAutomation&) = delete;
    DispatchAutomation& operator=(const DispatchAutomation&) = delete;

    // A new id holding `object`'s reference, its count 1; kNoObject for no object.
    ObjectId Hold(ComPtr<IDispatch> object);

    // A readable property, then a method.
    ObjectId GetObject(ObjectId target, const Text& name) override;
    Variant Get(ObjectId target, const Text& name) override;
    // A method, then a readable, a writable and a reference-writable property.
    ObjectId CallObject(ObjectId target, const Text& name,
                        const std::vector<Variant>& arguments) override;
    Variant Call(ObjectId target, const Text& name, const std::vector<Variant>& arguments) override;
    // A writable, then a reference-writable property, then a method.
    bool Put(ObjectId target, const Text& name, const Variant& value) override;
    bool IsLive(ObjectId object) override;
    void AddRef(ObjectId object) override;
    void Release(ObjectId object) override;

    // How many ids hold a reference now.
    std::size_t heldCount() const { return held_.size(); }

private:
    struct Held {
        ComPtr<IDispatch> object;
        long count = 0;
    };
    // The member's answer in `result` (the caller clears it); false when no form of the
    // member in `flags` answered.
    bool Invoke(ObjectId target, const Text& name, std::initializer_list<unsigned short> flags,
                const std::vector<Variant>& arguments, VARIANT& result);
    Variant ValueOf(VARIANT& result);
    ObjectId ObjectOf(VARIANT& result);

    CodePage* codePage_;
    std::unordered_map<ObjectId, Held> held_;
    ObjectId nextId_ = kNoObject + 1;
};

} // namespace zefra::windows_backend
