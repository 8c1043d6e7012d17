#pragma once
// The one way a test changes an environment variable: for a scope, given back as it was (its old
// value, or its absence) when the scope ends, so that no test leaks a setting into the next one.
#include <cstdlib>
#include <optional>
#include <string>

namespace glomix::testing {

class ScopedEnvironmentVariable {
 public:
  // Sets `name` to `value`, or removes it when `value` is empty (std::nullopt).
  ScopedEnvironmentVariable(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    old_ = Get(name_);
    Set(value);
  }
  ~ScopedEnvironmentVariable() { Set(old_); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  static std::optional<std::string> Get(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
  }

 private:
  void Set(const std::optional<std::string>& value) const {
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace glomix::testing
