#include "shell/json_value.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace shell {

namespace {

const nlohmann::json null_value;

}  // namespace

JsonValue::JsonValue() = default;

JsonValue::JsonValue(nlohmann::json value)
    : value_(std::make_unique<nlohmann::json>(std::move(value))) {}

JsonValue::JsonValue(const JsonValue& other)
    : value_(other.value_ ? std::make_unique<nlohmann::json>(*other.value_) : nullptr) {}

JsonValue::JsonValue(JsonValue&& other) noexcept = default;

JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) {
        value_ = other.value_ ? std::make_unique<nlohmann::json>(*other.value_) : nullptr;
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;

JsonValue::~JsonValue() = default;

JsonValue JsonValue::object() {
    return JsonValue(nlohmann::json::object());
}

const nlohmann::json& JsonValue::get() const {
    return value_ ? *value_ : null_value;
}

nlohmann::json& JsonValue::get() {
    if (!value_) {
        value_ = std::make_unique<nlohmann::json>();
    }
    return *value_;
}

}  // namespace shell
