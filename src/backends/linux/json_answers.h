// Reading the bridge's answers: a JSON array of scalars (null, booleans, numbers,
// strings) into variants, strings converted to GBK.
#pragma once

#include "page/automation.h"

#include <string_view>
#include <vector>

namespace zefra::linux_backend {

// Empty when `json` is not such an array; an element that is no scalar reads as empty.
std::vector<Variant> ParseJsonAnswers(std::string_view json);

} // namespace zefra::linux_backend
