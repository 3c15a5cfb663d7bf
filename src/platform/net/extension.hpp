#pragma once
// Native extension contexts: named calls into platform code, arguments and result as JSON
// (byte arrays as JSON binary values). A call may throw.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace pf {

class ExtensionContext {
public:
    virtual ~ExtensionContext() = default;
    // args is an array of the call's arguments in order.
    virtual nlohmann::json call(const std::string& name, const nlohmann::json& args) = 0;
};

using ExtensionFactory = std::function<std::unique_ptr<ExtensionContext>()>;

}  // namespace pf
