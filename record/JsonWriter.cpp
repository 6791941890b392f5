/*
 * Builds a JSON object as text. Each Add turns its value into JSON and hands it to AddRaw, which
 * appends the quoted name and the value to members_. Text wraps the result in braces.
 */
#include "record/JsonWriter.h"

#include <cmath>
#include <cstdio>

#include "record/TextFields.h"

namespace ovg::record {

JsonObject& JsonObject::AddRaw(const std::string& name, const std::string& json) {
  // A ", " goes before every member but the first, so the object never starts or ends with a
  // comma.
  if (!members_.empty()) members_ += ", ";
  members_ += JsonString(name) + ": " + json;
  return *this;
}

JsonObject& JsonObject::Add(const std::string& name, const std::string& value) {
  return AddRaw(name, JsonString(value));
}

JsonObject& JsonObject::Add(const std::string& name, bool value) { return AddRaw(name, value ? "true" : "false"); }

JsonObject& JsonObject::Add(const std::string& name, std::int64_t value) { return AddRaw(name, std::to_string(value)); }

JsonObject& JsonObject::Add(const std::string& name, double value, int decimals) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(value)) return AddNull(name);
  char text[64];
  // "%.*f" takes decimals as the precision: 2.346 with 2 decimals gives "2.35".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return AddRaw(name, text);
}

JsonObject& JsonObject::Add(const std::string& name, const std::vector<std::string>& values) {
  std::string json = "[";
  for (std::size_t i = 0; i < values.size(); ++i) json += (i == 0 ? "" : ", ") + JsonString(values[i]);
  return AddRaw(name, json + "]");
}

// A nested object goes in through its own Text, braces included.
JsonObject& JsonObject::Add(const std::string& name, const JsonObject& value) { return AddRaw(name, value.Text()); }

JsonObject& JsonObject::AddNull(const std::string& name) { return AddRaw(name, "null"); }

}  // namespace ovg::record
