// The wire format between the program and the page's bridge (bridge_script.h): a batch
// is a JSON array of operations, each an array of its code and its arguments. Names
// and texts travel as UTF-8 JSON strings; runs of ids as [first, count, first, ...].
#pragma once

#include "page/automation.h"

#include <string>
#include <vector>

namespace zefra::linux_backend::bridge {

enum class Op {
    Document,   // ["d", into]
    GetObject,  // ["g", target, name, into]
    CallObject, // ["c", target, name, args, into]
    ItemRun,    // ["cr", target, name, first, second, [runs]]: target.name(first + k, second)
    Value,      // ["v", target, name]: answers the value
    Values,     // ["V", [runs], name]: answers one value per id, in order
    Put,        // ["p", target, name, value]: answers true or false
    Call,       // ["m", target, name, args]: answers the value
    IsLive,     // ["l", id]: answers whether an object stands behind the id
    Forget,     // ["F", [runs]]
    // ["I", [runs], token, [flags], name]: for each collection its length, then its
    // items item(i, 0) kept in the page under the token; answers each collection's
    // count, then the value `name` of each item of the collections whose flag is true
    Items,
    Adopt, // ["A", token, [runs]]: the items kept under the token take these ids
};

// The code of an operation, as the bridge's dispatch spells it.
const char* Code(Op op);

// One operation, its arguments appended in the order of its layout above.
class Operation {
public:
    explicit Operation(Op op);
    Operation& Id(ObjectId id);
    Operation& Number(std::int32_t number);
    // A GBK text (a member name), sent as a UTF-8 string.
    Operation& Name(const Text& name);
    Operation& Value(const Variant& value);
    Operation& Arguments(const std::vector<Variant>& arguments);
    // Ids in their order as runs of consecutive ids.
    Operation& IdRuns(const std::vector<ObjectId>& ids);
    // The operation's JSON text; the operation is spent.
    std::string Done();

private:
    void Separate();
    std::string json_;
};

// Appends an operation's text to a batch's list of operations.
void AppendTo(std::string& batch, const std::string& operation);

// The script that runs a batch (a list of operations, as AppendTo makes it) in the
// bridge. The batch crosses as a string that the page parses as JSON: the engine reads
// JSON several times faster than it compiles the same array as script, which counts
// for the long id runs of an inventory.
std::string RunScript(const std::string& batch);

} // namespace zefra::linux_backend::bridge
