#pragma once
// Builds one JSON object on a single line, member by member, in the order
// they are added: enough for the results the command line prints.
#include <cstdint>
#include <string>
#include <vector>

namespace ovg::record {

class JsonObject {
 public:
  JsonObject& Add(const std::string& name, const std::string& value);
  JsonObject& Add(const std::string& name, const char* value) { return Add(name, std::string(value)); }
  JsonObject& Add(const std::string& name, bool value);
  JsonObject& Add(const std::string& name, std::int64_t value);
  JsonObject& Add(const std::string& name, int value) { return Add(name, static_cast<std::int64_t>(value)); }
  // A number with the given count of decimals ("2.35").
  JsonObject& Add(const std::string& name, double value, int decimals);
  JsonObject& Add(const std::string& name, const std::vector<std::string>& values);
  JsonObject& Add(const std::string& name, const JsonObject& value);
  JsonObject& AddNull(const std::string& name);
  // A text that may be unknown: null when empty.
  JsonObject& AddTextOrNull(const std::string& name, const std::string& value) {
    return value.empty() ? AddNull(name) : Add(name, value);
  }

  // The object, braces included.
  std::string Text() const { return "{" + members_ + "}"; }

 private:
  JsonObject& AddRaw(const std::string& name, const std::string& json);
  std::string members_;
};

}  // namespace ovg::record
