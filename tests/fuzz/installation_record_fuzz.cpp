// The installation record reader against the model of its rules: one JSON value with only
// white space around it, no NUL, nesting within the limit, and either an object holding the
// three string keys once each or an array of exactly three strings. What it accepts is
// written back and read again unchanged.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/json.h"
#include "fuzz_check.h"
#include "installation/installation_record.h"
#include "json_model.h"

namespace {

using veldrin::fuzz::ModelDocument;

constexpr std::array<std::string_view, 3> kKeys = {"version", "installPath", "executable"};

std::optional<std::array<std::string, 3>> model_fields(std::string_view text) {
  std::optional<ModelDocument> document = veldrin::fuzz::read_json_model(text);
  if (!document || document->depth > veldrin::kMaxJsonNesting) return std::nullopt;
  std::array<std::string, 3> fields;
  if (auto elements = veldrin::fuzz::string_elements(*document, 3)) {
    std::copy(elements->begin(), elements->end(), fields.begin());
    return fields;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    auto member = veldrin::fuzz::single_string_member(*document, kKeys[i]);
    if (!member) return std::nullopt;
    fields[i] = std::move(*member);
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = veldrin::installation::parse_installation_record(text);
  auto expected = model_fields(text);
  FUZZ_CHECK(record.has_value() == expected.has_value());
  if (!record) return 0;
  FUZZ_CHECK(record->version == (*expected)[0]);
  FUZZ_CHECK(record->install_path == (*expected)[1]);
  FUZZ_CHECK(record->executable == (*expected)[2]);
  auto written = veldrin::installation::serialize_installation_record(*record);
  FUZZ_CHECK(written.has_value());
  auto again = veldrin::installation::parse_installation_record(*written);
  FUZZ_CHECK(again && again->version == record->version &&
             again->install_path == record->install_path &&
             again->executable == record->executable);
  return 0;
}
