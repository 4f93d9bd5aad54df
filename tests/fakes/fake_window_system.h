// A window tree in memory whose document windows hand out documents of a recording
// automation layer.
#pragma once

#include "page/automation.h"
#include "page/automation_object.h"
#include "page/window_system.h"

#include <map>
#include <string>
#include <vector>

namespace zefra::fakes {

// Objects are ids; every call is recorded as text. Objects named by GetObject exist
// when their member is in `members`; the refcounts tell leaks.
class RecordingAutomation final : public Automation {
public:
    std::vector<std::string> calls;
    std::map<ObjectId, int> references;
    std::vector<ObjectId> released; // every Release, in order
    // Member values that Get reads and Put writes, by object and member name.
    std::map<std::pair<ObjectId, std::string>, Variant> values;
    // Objects that GetObject and CallObject yield, by target and member name (with the
    // call's arguments after it); others yield a fresh object.
    std::map<std::pair<ObjectId, std::string>, ObjectId> members;
    ObjectId next = 100;

    ObjectId NewObject() {
        references[++next] = 1;
        return next;
    }
    ObjectId Member(ObjectId target, const Text& name) {
        const auto it = members.find({target, name});
        if (it == members.end()) {
            return NewObject();
        }
        AddRef(it->second);
        return it->second;
    }
    ObjectId GetObject(ObjectId target, const Text& name) override {
        calls.push_back("get " + std::to_string(target) + " " + name);
        return target == kNoObject ? kNoObject : Member(target, name);
    }
    ObjectId CallObject(ObjectId target, const Text& name,
                        const std::vector<Variant>& arguments) override {
        // The member with its arguments names the result: "item 0" for item(0).
        std::string member = name;
        for (const auto& argument : arguments) {
            member += " " + VariantToText(argument);
        }
        calls.push_back("call object " + std::to_string(target) + " " + member);
        return target == kNoObject ? kNoObject : Member(target, member);
    }
    Variant Get(ObjectId target, const Text& name) override {
        calls.push_back("get value " + std::to_string(target) + " " + name);
        const auto it = values.find({target, name});
        return it == values.end() ? Variant() : it->second;
    }
    bool Put(ObjectId target, const Text& name, const Variant& value) override {
        calls.push_back("put " + std::to_string(target) + " " + name + " " + VariantToText(value));
        if (target == kNoObject) {
            return false;
        }
        values[{target, name}] = value;
        return true;
    }
    Variant Call(ObjectId target, const Text& name,
                 const std::vector<Variant>& arguments) override {
        std::string call = "call " + std::to_string(target) + " " + name;
        for (const auto& argument : arguments) {
            if (const auto* text = std::get_if<Text>(&argument)) {
                call += " [" + *text + "]";
            }
        }
        calls.push_back(call);
        return {};
    }
    void ResolvePending() override { calls.push_back("resolve"); }
    bool IsLive(ObjectId object) override { return references.count(object) != 0; }
    void AddRef(ObjectId object) override { ++references[object]; }
    void Release(ObjectId object) override {
        released.push_back(object);
        if (--references[object] == 0) {
            references.erase(object);
        }
    }
};

class FakeWindowSystem final : public WindowSystem {
public:
    struct Window {
        Text className;
        std::vector<WindowHandle> children;
        bool answers = true; // a document window that hands out its document
    };
    std::map<WindowHandle, Window> windows;
    RecordingAutomation automation;
    std::vector<WindowHandle> acquired; // the windows asked for their document
    // The document that the document windows hand out; a fresh object when none.
    ObjectId document = kNoObject;

    Text ClassName(WindowHandle window) override {
        const auto it = windows.find(window);
        return it == windows.end() ? Text() : it->second.className;
    }
    WindowHandle NextChild(WindowHandle parent, WindowHandle previous) override {
        const auto it = windows.find(parent);
        if (it == windows.end()) {
            return kNoWindow;
        }
        const auto& children = it->second.children;
        if (previous == kNoWindow) {
            return children.empty() ? kNoWindow : children.front();
        }
        for (std::size_t i = 0; i + 1 < children.size(); ++i) {
            if (children[i] == previous) {
                return children[i + 1];
            }
        }
        return kNoWindow;
    }
    Text DocumentWindowClass() override { return "DocumentWindow"; }
    AutomationObject AcquireDocument(WindowHandle window, int) override {
        acquired.push_back(window);
        if (!windows[window].answers) {
            return {};
        }
        if (document != kNoObject) {
            automation.AddRef(document);
            return AutomationObject(automation, document);
        }
        return AutomationObject(automation, automation.NewObject());
    }
};

} // namespace zefra::fakes
