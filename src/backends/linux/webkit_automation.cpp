#include "backends/linux/webkit_automation.h"

#include "backends/linux/bridge_script.h"
#include "backends/linux/gbk_utf8.h"
#include "backends/linux/json_answers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <webkit/webkit.h>

namespace zefra::linux_backend {

namespace {

// A JSON string that is also a script string literal: the line separators U+2028 and
// U+2029, which older script grammars would not take, have no GBK code and so never
// come from a text.
void AppendJsonString(std::string& out, std::string_view utf8) {
    out.push_back('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Ids in their order as runs of consecutive ids: "first,count,first,count,...". Handles
// are mostly made and released together, so the runs are long.
void AppendIdRuns(std::string& out, const std::vector<ObjectId>& ids) {
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1) {
            ++j;
        }
        if (i > 0) {
            out.push_back(',');
        }
        out += std::to_string(ids[i]);
        out.push_back(',');
        out += std::to_string(j - i);
        i = j;
    }
}

std::string Json(const Text& gbk) {
    std::string out;
    AppendJsonString(out, Utf8FromGbk(gbk));
    return out;
}

std::string Json(const Variant& value) {
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? "true" : "false";
    }
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) {
            return "null";
        }
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        return buffer;
    }
    if (const auto* t = std::get_if<Text>(&value)) {
        return Json(*t);
    }
    return "null";
}

std::string Json(const std::vector<Variant>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i == 0 ? "" : ",") + Json(values[i]);
    }
    return out + "]";
}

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

} // namespace

WebKitAutomation::WebKitAutomation(WebKitWebView* view, int callTimeoutMs)
    : view_(view), callTimeoutMs_(callTimeoutMs) {}

WebKitAutomation::~WebKitAutomation() = default;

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

std::vector<Variant> WebKitAutomation::Flush(const std::string& op, const std::string& prefix,
                                             int timeoutMs) {
    std::string batch = TakeQueue();
    if (!op.empty()) {
        batch += (batch.empty() ? "" : ",") + op;
    }
    if (batch.empty()) {
        return {};
    }
    const std::string script = prefix + "window.__zefra.run([" + batch + "])";
    ++roundTrips_;
    std::shared_ptr<Evaluation> evaluation;
    JSCValue* result = Evaluate(view_, script, timeoutMs, evaluation);
    if (result == nullptr || !jsc_value_is_string(result)) {
        return {};
    }
    std::unique_ptr<char, void (*)(void*)> json(jsc_value_to_string(result), g_free);
    return json ? ParseJsonAnswers(json.get()) : std::vector<Variant>();
}

ObjectId WebKitAutomation::AcquireDocument(int timeoutMs) {
    if (webkit_web_view_is_loading(view_) || webkit_web_view_get_uri(view_) == nullptr) {
        return kNoObject;
    }
    const ObjectId id = NewId();
    const std::string ops = "[\"d\"," + std::to_string(id) + "],[\"l\"," + std::to_string(id) + "]";
    // The bridge stays in a page once installed: ask it first, and send the whole
    // bridge only to a page that lacks it.
    std::vector<Variant> answers = Flush(ops, "window.__zefra === undefined ? '[]' : ", timeoutMs);
    if (answers.empty()) {
        answers = Flush(ops, std::string(kBridgeScript) + ";", timeoutMs);
    }
    if (answers.size() != 1 || answers[0] != Variant(true)) {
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
    Enqueue(std::string("[\"g\",") + std::to_string(target) + "," + Json(name) + "," +
            std::to_string(id) + "]");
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
    Enqueue(std::string("[\"c\",") + std::to_string(target) + "," + Json(name) + "," +
            Json(arguments) + "," + std::to_string(id) + "]");
    return id;
}

void WebKitAutomation::Enqueue(const std::string& op) {
    if (!run_.into.empty()) {
        queue_ += (queue_.empty() ? "" : ",") + std::string("[\"cr\",") +
                  std::to_string(run_.target) + "," + Json(run_.name) + "," +
                  std::to_string(run_.firstIndex) + "," + std::to_string(run_.second) + ",[";
        AppendIdRuns(queue_, run_.into);
        queue_ += "]]";
        run_.into.clear();
    }
    if (!op.empty()) {
        queue_ += (queue_.empty() ? "" : ",") + op;
    }
}

std::string WebKitAutomation::TakeQueue() {
    Enqueue("");
    std::string batch = std::move(queue_);
    queue_.clear();
    // Forgotten ids go last: queued calls may still read the objects they name.
    if (!forgotten_.empty()) {
        std::sort(forgotten_.begin(), forgotten_.end());
        batch += batch.empty() ? "[\"F\",[" : ",[\"F\",[";
        AppendIdRuns(batch, forgotten_);
        batch += "]]";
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
    const auto answers =
        Flush("[\"v\"," + std::to_string(target) + "," + Json(name) + "]", "", callTimeoutMs_);
    return answers.size() == 1 ? answers[0] : Variant();
}

std::vector<Variant> WebKitAutomation::GetEach(const std::vector<ObjectId>& targets,
                                               const Text& name) {
    std::string op = "[\"V\",[";
    AppendIdRuns(op, targets);
    op += "]," + Json(name) + "]";
    std::vector<Variant> answers = Flush(op, "", callTimeoutMs_);
    answers.resize(targets.size());
    return answers;
}

bool WebKitAutomation::Put(ObjectId target, const Text& name, const Variant& value) {
    if (target == kNoObject) {
        return false;
    }
    const auto answers =
        Flush("[\"p\"," + std::to_string(target) + "," + Json(name) + "," + Json(value) + "]", "",
              callTimeoutMs_);
    return answers.size() == 1 && answers[0] == Variant(true);
}

Variant WebKitAutomation::Call(ObjectId target, const Text& name,
                               const std::vector<Variant>& arguments) {
    if (target == kNoObject) {
        return {};
    }
    const auto answers =
        Flush("[\"m\"," + std::to_string(target) + "," + Json(name) + "," + Json(arguments) + "]",
              "", callTimeoutMs_);
    return answers.size() == 1 ? answers[0] : Variant();
}

bool WebKitAutomation::IsLive(ObjectId object) {
    if (object == kNoObject || object >= references_.size() || references_[object] == 0) {
        return false;
    }
    const auto answers = Flush("[\"l\"," + std::to_string(object) + "]", "", callTimeoutMs_);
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
    // Forgetting needs no answer: it travels with the next round trip.
    forgotten_.push_back(object);
}

} // namespace zefra::linux_backend
