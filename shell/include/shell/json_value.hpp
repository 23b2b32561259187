#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace shell {

// A JSON value held out of line: a record that carries one names only this type, so that only
// the code that reads or writes the value includes the JSON parser.
class JsonValue {
  public:
    JsonValue();  // null
    JsonValue(nlohmann::json value);
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    static JsonValue object();

    // A value moved from reads as null.
    const nlohmann::json& get() const;
    nlohmann::json& get();

  private:
    std::unique_ptr<nlohmann::json> value_;
};

}  // namespace shell
