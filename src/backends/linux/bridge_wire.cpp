/*
 * Builds the JSON text of bridge operations and wraps a batch of them in one script call. An
 * Operation starts as an array holding its code; each builder adds a comma and one argument, and
 * Done closes the array. AppendTo joins operation texts with commas. RunScript wraps that list in
 * brackets inside a single-quoted string handed to JSON.parse. GBK texts are converted to UTF-8
 * before they are escaped.
 */
#include "backends/linux/bridge_wire.h"

#include "backends/linux/gbk_utf8.h"

#include <cmath>
#include <cstdio>

namespace zefra::linux_backend::bridge {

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

void AppendValue(std::string& out, const Variant& value) {
    if (const auto* b = std::get_if<bool>(&value)) {
        out += *b ? "true" : "false";
    } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
        out += std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&value); d != nullptr && std::isfinite(*d)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        out += buffer;
    } else if (const auto* t = std::get_if<Text>(&value)) {
        AppendJsonString(out, Utf8FromGbk(*t));
    } else {
        out += "null";
    }
}

} // namespace

const char* Code(Op op) {
    switch (op) {
    case Op::Document:
        return "d";
    case Op::GetObject:
        return "g";
    case Op::CallObject:
        return "c";
    case Op::ItemRun:
        return "cr";
    case Op::Value:
        return "v";
    case Op::Values:
        return "V";
    case Op::Put:
        return "p";
    case Op::Call:
        return "m";
    case Op::IsLive:
        return "l";
    case Op::Forget:
        return "F";
    case Op::Items:
        return "I";
    case Op::Adopt:
        return "A";
    }
    // Only a value outside the listed cases gets here, and it yields an empty code.
    return "";
}

Operation::Operation(Op op) {
    json_ = "[\"";
    json_ += Code(op);
    json_ += '"';
}

void Operation::Separate() {
    json_.push_back(',');
}

Operation& Operation::Id(ObjectId id) {
    Separate();
    json_ += std::to_string(id);
    return *this;
}

Operation& Operation::Number(std::int32_t number) {
    Separate();
    json_ += std::to_string(number);
    return *this;
}

Operation& Operation::Name(const Text& name) {
    Separate();
    AppendJsonString(json_, Utf8FromGbk(name));
    return *this;
}

Operation& Operation::Value(const Variant& value) {
    Separate();
    AppendValue(json_, value);
    return *this;
}

Operation& Operation::Arguments(const std::vector<Variant>& arguments) {
    Separate();
    json_.push_back('[');
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            json_.push_back(',');
        }
        AppendValue(json_, arguments[i]);
    }
    json_.push_back(']');
    return *this;
}

// Handles are mostly made and released together, so the runs are long.
Operation& Operation::IdRuns(const std::vector<ObjectId>& ids) {
    Separate();
    json_.push_back('[');
    // Each run is written as its first id, then its length. For example, 5,6,7,9 gives [5,3,9,1]:
    // j stops at 3, giving "5,3", then at 4, giving ",9,1". An empty vector gives [].
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1) {
            ++j;
        }
        if (i > 0) {
            json_.push_back(',');
        }
        json_ += std::to_string(ids[i]);
        json_.push_back(',');
        json_ += std::to_string(j - i);
        i = j;
    }
    json_.push_back(']');
    return *this;
}

std::string Operation::Done() {
    json_.push_back(']');
    // The text is moved out, so the Operation must not be used again.
    return std::move(json_);
}

void AppendTo(std::string& batch, const std::string& operation) {
    // The first operation gets no leading comma, so a batch is an array's inner text without
    // brackets; RunScript adds them.
    if (!batch.empty()) {
        batch.push_back(',');
    }
    batch += operation;
}

std::string RunScript(const std::string& batch) {
    std::string script = "window.__zefra.run(JSON.parse('[";
    script.reserve(script.size() + batch.size() + 8);
    // JSON has no line breaks outside its strings and escapes them inside, so a single
    // quoted script string needs only its quote and backslash escaped.
    for (const char c : batch) {
        // A JSON backslash doubles here. The script literal then reads it back as the single
        // backslash that JSON.parse expects.
        if (c == '\\' || c == '\'') {
            script.push_back('\\');
        }
        script.push_back(c);
    }
    script += "]'))";
    return script;
}

} // namespace zefra::linux_backend::bridge
