// Late-bound automation over the hosted document: objects named by ids, members named
// by text, values passed as variants. The platform backend maps this to its object
// model (COM dispatch on Windows, a script bridge in the web engine on Linux).
#pragma once

#include "text/text.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace zefra {

// An object of the automation layer; 0 is none. Ids are counted references: AddRef
// and Release pair up like copies and destructions of AutomationObject.
using ObjectId = std::uint64_t;
inline constexpr ObjectId kNoObject = 0;

// An automation value: empty, boolean, 32-bit integer, double or text (GBK).
using Variant = std::variant<std::monostate, bool, std::int32_t, double, Text>;

// What ItemsOfEach finds in one collection.
struct CollectionItems {
    std::vector<ObjectId> items;
    std::vector<Variant> values;
};

class Automation {
public:
    virtual ~Automation() = default;

    // Calls that yield objects. A backend may answer at once with an id whose object is
    // resolved later; a member that is missing or fails makes that id empty, just as
    // if the call had been made alone. Names match without regard to case.
    virtual ObjectId GetObject(ObjectId target, const Text& name) = 0;
    virtual ObjectId CallObject(ObjectId target, const Text& name,
                                const std::vector<Variant>& arguments) = 0;
    // Calls that yield values: a readable property, then a method. Failures give the
    // empty variant.
    virtual Variant Get(ObjectId target, const Text& name) = 0;
    // The same value read from each of many objects: in one exchange where the
    // backend can, one Get each otherwise.
    virtual std::vector<Variant> GetEach(const std::vector<ObjectId>& targets, const Text& name) {
        std::vector<Variant> values;
        values.reserve(targets.size());
        for (const ObjectId target : targets) {
            values.push_back(Get(target, name));
        }
        return values;
    }
    // The items of each collection: item(i, 0) for every i below its "length", as a read
    // of the length and a CallObject of "item" for each index give them; and, for each
    // collection whose flag in `withValues` is set, the value `valueName` of each of
    // its items, as GetEach reads it. In one exchange where the backend can; by those
    // calls, in that order, otherwise.
    virtual std::vector<CollectionItems> ItemsOfEach(const std::vector<ObjectId>& collections,
                                                     const std::vector<bool>& withValues,
                                                     const Text& valueName);
    // GetEach over ids of which some may be kNoObject: those read as the empty value,
    // and none at all costs no exchange.
    std::vector<Variant> GetEachOf(const std::vector<ObjectId>& ids, const Text& name);
    // A writable property, then a method; false on failure.
    virtual bool Put(ObjectId target, const Text& name, const Variant& value) = 0;
    virtual Variant Call(ObjectId target, const Text& name,
                         const std::vector<Variant>& arguments) = 0;
    // A method call whose answer is not wanted, made behind the operations of the next
    // exchange and in that exchange, where the backend batches: it costs no exchange of
    // its own, and its target is resolved there, so a target that turns out to be no
    // object (one of a document that did not answer) makes no call. False, with nothing
    // made, where the backend answers every call at once: the caller makes the call.
    virtual bool CallWithNextExchange(ObjectId /*target*/, const Text& /*name*/,
                                      const std::vector<Variant>& /*arguments*/) {
        return false;
    }
    // Resolves every object that calls so far have yielded lazily, so that each id
    // stands for what its call found at this moment. Nothing to do for a backend that
    // answers every call at once.
    virtual void ResolvePending() {}
    // Whether an object stands behind the id (false for kNoObject, for a failed call and
    // for an object of a document that is gone).
    virtual bool IsLive(ObjectId object) = 0;
    // Whether a document that WindowSystem::RequestDocument handed out answered; makes
    // the exchange that carries the request when none has carried it yet. For a
    // document acquired at once: whether there is one.
    virtual bool DocumentFound(ObjectId document) { return document != kNoObject; }
    virtual void AddRef(ObjectId object) = 0;
    virtual void Release(ObjectId object) = 0;
};

} // namespace zefra
