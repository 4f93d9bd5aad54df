#include "backends/linux/webkit_automation.h"

#include "backends/linux/bridge_script.h"
#include "backends/linux/bridge_wire.h"
#include "backends/linux/gbk_utf8.h"
#include "backends/linux/json_answers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <webkit/webkit.h>

namespace zefra::linux_backend {

using bridge::Op;
using bridge::Operation;

namespace {

// One script evaluation, waited for by running the main context, for at most
// `timeoutMs`. The state is shared with the callback, which may run after a time-out.
struct Evaluation {
    bool done = false;
    JSCValue* value = nullptr;
    ~Evaluation() {
        if (value != nullptr) {
            g_object_unref(value);
        }
    }
};

void OnEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    // The callback owns its reference to the shared state.
    std::unique_ptr<std::shared_ptr<Evaluation>> state(
        static_cast<std::shared_ptr<Evaluation>*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    (*state)->value = value;
    (*state)->done = true;
}

JSCValue* Evaluate(WebKitWebView* view, const std::string& script, int timeoutMs,
                   std::shared_ptr<Evaluation>& keep) {
    keep = std::make_shared<Evaluation>();
    std::unique_ptr<GCancellable, void (*)(gpointer)> cancellable(g_cancellable_new(),
                                                                  g_object_unref);
    auto callbackState = std::make_unique<std::shared_ptr<Evaluation>>(keep);
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, cancellable.get(), &OnEvaluated,
                                        callbackState.release());
    bool timedOut = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(timeoutMs),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!keep->done && !timedOut) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!timedOut) {
        g_source_remove(timer);
    }
    if (!keep->done) {
        g_cancellable_cancel(cancellable.get());
        return nullptr;
    }
    return keep->value;
}

// Sorts distinct ids below `range`. An attach forgets thousands at once: those are
// marked and swept, which takes a fraction of a comparison sort's time.
void SortIds(std::vector<ObjectId>& ids, std::size_t range) {
    if (ids.size() < range / 16) {
        std::sort(ids.begin(), ids.end());
        return;
    }
    std::vector<bool> marked(range);
    for (const ObjectId id : ids) {
        marked[id] = true;
    }
    ids.clear();
    for (ObjectId id = 0; id < range; ++id) {
        if (marked[id]) {
            ids.push_back(id);
        }
    }
}

} // namespace

WebKitAutomation::WebKitAutomation(WebKitWebView* view, int callTimeoutMs)
    : view_(view), callTimeoutMs_(callTimeoutMs) {}

WebKitAutomation::~WebKitAutomation() = default;

void WebKitAutomation::ResourceUnref::operator()(WebKitWebResource* resource) const {
    g_object_unref(resource);
}

ObjectId WebKitAutomation::NewId() {
    ObjectId id = kNoObject;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = references_.size();
        references_.push_back(0);
    }
    references_[id] = 1;
    return id;
}

std::optional<std::vector<Variant>>
WebKitAutomation::Exchange(std::string_view prefix, const std::string& batch, int timeoutMs) {
    std::string script(prefix);
    script += bridge::RunScript(batch);
    ++roundTrips_;
    std::shared_ptr<Evaluation> evaluation;
    JSCValue* result = Evaluate(view_, script, timeoutMs, evaluation);
    if (result == nullptr || !jsc_value_is_string(result)) {
        return std::nullopt;
    }
    std::unique_ptr<char, void (*)(void*)> json(jsc_value_to_string(result), g_free);
    if (!json) {
        return std::nullopt;
    }
    return ParseJsonAnswers(json.get());
}

std::vector<Variant> WebKitAutomation::Flush(const std::string& op, int timeoutMs) {
    const ObjectId document = std::exchange(requestedDocument_, kNoObject);
    std::string batch = TakeQueue();
    if (!op.empty()) {
        bridge::AppendTo(batch, op);
    }
    if (!behind_.empty()) {
        bridge::AppendTo(batch, std::exchange(behind_, std::string()));
        // What the calls behind yield is wanted by no one. Released now, their ids are
        // forgotten with the next batch, which reaches the page after this one.
        for (const ObjectId id : std::exchange(behindIds_, {})) {
            Release(id);
        }
    }
    if (batch.empty()) {
        return {};
    }
    if (document == kNoObject) {
        return Exchange("", batch, timeoutMs).value_or(std::vector<Variant>());
    }
    // The bridge stays in a page once installed. A page where a registration was
    // answered is asked first, and sent the whole bridge only when it lacks it; any
    // other page (a newly loaded one, most often) gets the bridge with the batch at
    // once, which the bridge skips where it is already in place. An empty answer means
    // no bridge; a failed one (a hung page, a page that took the bridge's name) is not
    // tried again.
    timeoutMs = std::max(timeoutMs, requestTimeoutMs_);
    WebKitWebResource* page = webkit_web_view_get_main_resource(view_);
    // The bridge script ends its own statement, so a batch can follow it directly.
    const bool bridged = page != nullptr && page == bridgedPage_.get();
    auto answers = Exchange(bridged ? "window.__zefra === undefined ? '[]' : " : kBridgeScript,
                            batch, timeoutMs);
    if (bridged && answers && answers->empty()) {
        answers = Exchange(kBridgeScript, batch, timeoutMs);
    }
    const bool found = answers && !answers->empty() && answers->front() == Variant(true);
    if (references_[document] > 0) {
        settledDocument_ = document;
        settledFound_ = found;
    }
    if (found && page != nullptr) {
        bridgedPage_.reset(WEBKIT_WEB_RESOURCE(g_object_ref(page)));
    }
    if (!found) {
        return {};
    }
    answers->erase(answers->begin());
    return std::move(*answers);
}

ObjectId WebKitAutomation::RequestDocument(int timeoutMs) {
    // One registration per exchange: an earlier request is settled first.
    if (requestedDocument_ != kNoObject) {
        Flush("", requestTimeoutMs_);
    }
    if (webkit_web_view_is_loading(view_) || webkit_web_view_get_uri(view_) == nullptr) {
        return kNoObject;
    }
    const ObjectId id = NewId();
    // The check is the first answer of the exchange: queued operations yield none.
    Enqueue(Operation(Op::Document).Id(id).Done());
    Enqueue(Operation(Op::IsLive).Id(id).Done());
    requestedDocument_ = id;
    requestTimeoutMs_ = timeoutMs;
    return id;
}

bool WebKitAutomation::DocumentFound(ObjectId document) {
    if (document == kNoObject) {
        return false;
    }
    if (document == requestedDocument_) {
        Flush("", requestTimeoutMs_);
    }
    if (document == settledDocument_) {
        return settledFound_;
    }
    return document < references_.size() && references_[document] > 0;
}

ObjectId WebKitAutomation::AcquireDocument(int timeoutMs) {
    const ObjectId id = RequestDocument(timeoutMs);
    if (id != kNoObject && !DocumentFound(id)) {
        Release(id);
        return kNoObject;
    }
    return id;
}

ObjectId WebKitAutomation::GetObject(ObjectId target, const Text& name) {
    if (target == kNoObject) {
        return kNoObject;
    }
    const ObjectId id = NewId();
    Enqueue(Operation(Op::GetObject).Id(target).Name(name).Id(id).Done());
    return id;
}

ObjectId WebKitAutomation::CallObject(ObjectId target, const Text& name,
                                      const std::vector<Variant>& arguments) {
    if (target == kNoObject) {
        return kNoObject;
    }
    const ObjectId id = NewId();
    const auto* index = arguments.size() == 2 ? std::get_if<std::int32_t>(&arguments[0]) : nullptr;
    const auto* second = arguments.size() == 2 ? std::get_if<std::int32_t>(&arguments[1]) : nullptr;
    if (index != nullptr && second != nullptr) {
        if (!run_.into.empty() && run_.target == target && run_.name == name &&
            run_.second == *second &&
            static_cast<std::int64_t>(run_.firstIndex) +
                    static_cast<std::int64_t>(run_.into.size()) ==
                *index) {
            run_.into.push_back(id);
            return id;
        }
        Enqueue(""); // ends the run before
        run_.target = target;
        run_.name = name;
        run_.firstIndex = *index;
        run_.second = *second;
        run_.into.assign(1, id);
        return id;
    }
    Enqueue(Operation(Op::CallObject).Id(target).Name(name).Arguments(arguments).Id(id).Done());
    return id;
}

void WebKitAutomation::Enqueue(const std::string& op) {
    if (!run_.into.empty()) {
        bridge::AppendTo(queue_, Operation(Op::ItemRun)
                                     .Id(run_.target)
                                     .Name(run_.name)
                                     .Number(run_.firstIndex)
                                     .Number(run_.second)
                                     .IdRuns(run_.into)
                                     .Done());
        run_.into.clear();
    }
    if (!op.empty()) {
        bridge::AppendTo(queue_, op);
    }
}

std::string WebKitAutomation::TakeQueue() {
    Enqueue("");
    std::string batch = std::move(adoptions_);
    adoptions_.clear();
    if (!queue_.empty()) {
        bridge::AppendTo(batch, queue_);
    }
    queue_.clear();
    // Forgotten ids go last: queued calls may still read the objects they name.
    if (!forgotten_.empty()) {
        SortIds(forgotten_, references_.size());
        bridge::AppendTo(batch, Operation(Op::Forget).IdRuns(forgotten_).Done());
        // Once the page has been told to forget them, the ids can be handed out again;
        // every later batch reaches the page after this one. Smallest first, so that
        // new handles come in runs of consecutive ids.
        const auto middle = freeIds_.insert(freeIds_.end(), forgotten_.rbegin(), forgotten_.rend());
        std::inplace_merge(freeIds_.begin(), middle, freeIds_.end(), std::greater<>());
        forgotten_.clear();
    }
    return batch;
}

Variant WebKitAutomation::Get(ObjectId target, const Text& name) {
    if (target == kNoObject) {
        return {};
    }
    const auto answers = Flush(Operation(Op::Value).Id(target).Name(name).Done(), callTimeoutMs_);
    return answers.size() == 1 ? answers[0] : Variant();
}

std::vector<Variant> WebKitAutomation::GetEach(const std::vector<ObjectId>& targets,
                                               const Text& name) {
    std::vector<Variant> answers =
        Flush(Operation(Op::Values).IdRuns(targets).Name(name).Done(), callTimeoutMs_);
    answers.resize(targets.size());
    return answers;
}

std::vector<CollectionItems> WebKitAutomation::ItemsOfEach(const std::vector<ObjectId>& collections,
                                                           const std::vector<bool>& withValues,
                                                           const Text& valueName) {
    // Beyond this many items an answer is taken for a broken page's, not a document's.
    constexpr double kMaxItems = 1 << 24;
    std::vector<CollectionItems> found(collections.size());
    if (collections.empty()) {
        return found;
    }
    const auto wanted = [&](std::size_t k) { return k < withValues.size() && withValues[k]; };
    std::vector<Variant> flags;
    for (std::size_t k = 0; k < collections.size(); ++k) {
        flags.emplace_back(wanted(k));
    }
    // Tokens, not ids: handlers that run while this waits may hand out ids.
    const std::int32_t token = static_cast<std::int32_t>(nextToken_++ & 0x7FFFFFFF);
    std::vector<Variant> answers = Flush(Operation(Op::Items)
                                             .IdRuns(collections)
                                             .Number(token)
                                             .Arguments(flags)
                                             .Name(valueName)
                                             .Done(),
                                         callTimeoutMs_);
    std::vector<ObjectId> ids;
    std::vector<std::size_t> counts;
    double total = 0;
    std::size_t valuesWanted = 0;
    bool whole = answers.size() >= collections.size();
    for (std::size_t k = 0; whole && k < collections.size(); ++k) {
        const auto* count = std::get_if<double>(&answers[k]);
        whole = count != nullptr && *count >= 0 && *count == std::trunc(*count) &&
                (total += *count) <= kMaxItems;
        if (whole) {
            counts.push_back(static_cast<std::size_t>(*count));
            valuesWanted += wanted(k) ? counts.back() : 0;
        }
    }
    whole = whole && answers.size() == collections.size() + valuesWanted;
    if (whole) {
        ids.reserve(static_cast<std::size_t>(total));
        std::size_t next = collections.size();
        for (std::size_t k = 0; k < collections.size(); ++k) {
            found[k].items.reserve(counts[k]);
            for (std::size_t i = 0; i < counts[k]; ++i) {
                found[k].items.push_back(NewId());
            }
            ids.insert(ids.end(), found[k].items.begin(), found[k].items.end());
            if (wanted(k)) {
                const auto from =
                    std::make_move_iterator(answers.begin() + static_cast<std::ptrdiff_t>(next));
                found[k].values.assign(from, from + static_cast<std::ptrdiff_t>(counts[k]));
                next += counts[k];
            }
        }
    } else {
        found.assign(collections.size(), CollectionItems());
    }
    // Without ids the adoption only lets the page drop what it kept.
    bridge::AppendTo(adoptions_, Operation(Op::Adopt).Number(token).IdRuns(ids).Done());
    return found;
}

bool WebKitAutomation::Put(ObjectId target, const Text& name, const Variant& value) {
    if (target == kNoObject) {
        return false;
    }
    const auto answers =
        Flush(Operation(Op::Put).Id(target).Name(name).Value(value).Done(), callTimeoutMs_);
    return answers.size() == 1 && answers[0] == Variant(true);
}

Variant WebKitAutomation::Call(ObjectId target, const Text& name,
                               const std::vector<Variant>& arguments) {
    if (target == kNoObject) {
        return {};
    }
    const auto answers = Flush(
        Operation(Op::Call).Id(target).Name(name).Arguments(arguments).Done(), callTimeoutMs_);
    return answers.size() == 1 ? answers[0] : Variant();
}

bool WebKitAutomation::CallWithNextExchange(ObjectId target, const Text& name,
                                            const std::vector<Variant>& arguments) {
    if (target == kNoObject) {
        return true; // as Call on no object: nothing to make
    }
    // An object-yielding call: it gives no answer, so the exchange's answers stay those
    // of the operation that the exchange is made for.
    const ObjectId id = NewId();
    bridge::AppendTo(
        behind_,
        Operation(Op::CallObject).Id(target).Name(name).Arguments(arguments).Id(id).Done());
    behindIds_.push_back(id);
    return true;
}

void WebKitAutomation::ResolvePending() {
    // Adoptions and forgotten ids change no object an id stands for: they wait for the
    // next round trip.
    if (!queue_.empty() || !run_.into.empty()) {
        Flush("", callTimeoutMs_);
    }
}

bool WebKitAutomation::IsLive(ObjectId object) {
    if (object == kNoObject || object >= references_.size() || references_[object] == 0) {
        return false;
    }
    const auto answers = Flush(Operation(Op::IsLive).Id(object).Done(), callTimeoutMs_);
    return answers.size() == 1 && answers[0] == Variant(true);
}

void WebKitAutomation::AddRef(ObjectId object) {
    if (object != kNoObject && object < references_.size() && references_[object] > 0) {
        ++references_[object];
    }
}

void WebKitAutomation::Release(ObjectId object) {
    if (object == kNoObject || object >= references_.size() || references_[object] == 0 ||
        --references_[object] > 0) {
        return;
    }
    if (object == settledDocument_) {
        settledDocument_ = kNoObject;
    }
    // Forgetting needs no answer: it travels with the next round trip.
    forgotten_.push_back(object);
}

} // namespace zefra::linux_backend
