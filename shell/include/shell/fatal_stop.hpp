#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <utility>

namespace shell {

// The one fatal stop of the program: thrown where going on is impossible, caught only by the
// start-up guard, which reports it on standard error and ends the process with status 101.
class FatalStop final : public std::exception {
  public:
    explicit FatalStop(std::string message,
                       std::source_location where = std::source_location::current())
        : message_(std::move(message)), where_(where) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    // Where the stop was raised, for the report.
    const std::source_location& where() const { return where_; }

  private:
    std::string message_;
    std::source_location where_;
};

}  // namespace shell
