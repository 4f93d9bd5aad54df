// Automation over a web view's page, through the bridge script in the page's main
// world. Calls that yield objects are queued and cost no round trip; the queue goes
// to the page together with the next call that needs an answer.
#pragma once

#include "page/automation.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebResource WebKitWebResource;

namespace zefra::linux_backend {

class WebKitAutomation final : public Automation {
public:
    // `view` must outlive this object. `callTimeoutMs` bounds every round trip, so a
    // hung or crashed web process makes calls fail instead of hanging.
    explicit WebKitAutomation(WebKitWebView* view, int callTimeoutMs = 2000);
    ~WebKitAutomation() override;
    WebKitAutomation(const WebKitAutomation&) = delete;
    WebKitAutomation& operator=(const WebKitAutomation&) = delete;

    // Installs the bridge in the current page and registers its document; kNoObject
    // unless the page has finished loading and answers within `timeoutMs`.
    ObjectId AcquireDocument(int timeoutMs);
    // The same, sent with the next exchange: an id at once when the page has finished
    // loading (DocumentFound tells whether it answered), kNoObject otherwise.
    ObjectId RequestDocument(int timeoutMs);

    ObjectId GetObject(ObjectId target, const Text& name) override;
    ObjectId CallObject(ObjectId target, const Text& name,
                        const std::vector<Variant>& arguments) override;
    Variant Get(ObjectId target, const Text& name) override;
    std::vector<Variant> GetEach(const std::vector<ObjectId>& targets, const Text& name) override;
    // One round trip: the page finds the items and keeps them; their ids, handed out
    // when the answer has come, reach the page with the next batch.
    std::vector<CollectionItems> ItemsOfEach(const std::vector<ObjectId>& collections,
                                             const std::vector<bool>& withValues,
                                             const Text& valueName) override;
    bool Put(ObjectId target, const Text& name, const Variant& value) override;
    Variant Call(ObjectId target, const Text& name, const std::vector<Variant>& arguments) override;
    bool CallWithNextExchange(ObjectId target, const Text& name,
                              const std::vector<Variant>& arguments) override;
    void ResolvePending() override;
    bool IsLive(ObjectId object) override;
    bool DocumentFound(ObjectId document) override;
    void AddRef(ObjectId object) override;
    void Release(ObjectId object) override;

    // Round trips made so far (for benchmarks and tests).
    long roundTrips() const { return roundTrips_; }

private:
    ObjectId NewId();
    // Sends the queue, `op` (which may be empty) and the calls made behind them; the
    // answers of value operations. A requested document's registration goes first,
    // with the bridge where the page lacks it.
    std::vector<Variant> Flush(const std::string& op, int timeoutMs);
    // One evaluation of a batch behind `prefix`; the answers, empty when it failed.
    std::optional<std::vector<Variant>> Exchange(std::string_view prefix, const std::string& batch,
                                                 int timeoutMs);

    // Appends an encoded operation to the queue, after any pending run of items.
    void Enqueue(const std::string& op);
    // The queue as the bridge reads it; empties it.
    std::string TakeQueue();

    WebKitWebView* view_;
    int callTimeoutMs_;
    // References held by the program, by id; id 0 is no object.
    std::vector<int> references_ = std::vector<int>(1, 0);
    // Ids that the page has been told to forget, in descending order.
    std::vector<ObjectId> freeIds_;
    std::string queue_;
    // A run of calls of one method with consecutive first arguments ("item" over a
    // collection): sent as one operation, with the ids it fills as runs.
    struct ItemRun {
        ObjectId target = kNoObject;
        Text name;
        std::int32_t firstIndex = 0;
        std::int32_t second = 0;
        std::vector<ObjectId> into;
    } run_;
    std::vector<ObjectId> forgotten_;
    // Calls that go behind the next exchange's operations, and the ids that hold what
    // they yield until that exchange is sent.
    std::string behind_;
    std::vector<ObjectId> behindIds_;
    // Operations that give kept items their ids: they go first in the next batch, but
    // alone they need no round trip (the items were found when they were counted).
    std::string adoptions_;
    // The document that the next exchange registers, and how long that exchange may
    // wait at least.
    ObjectId requestedDocument_ = kNoObject;
    int requestTimeoutMs_ = 0;
    // The outcome of the last registration, until its id is released.
    ObjectId settledDocument_ = kNoObject;
    bool settledFound_ = false;
    // The main resource of the page where a registration was last answered: each load
    // makes a new one, so another resource is a page that may lack the bridge.
    struct ResourceUnref {
        void operator()(WebKitWebResource* resource) const;
    };
    std::unique_ptr<WebKitWebResource, ResourceUnref> bridgedPage_;
    std::int64_t nextToken_ = 1;
    long roundTrips_ = 0;
};

} // namespace zefra::linux_backend
