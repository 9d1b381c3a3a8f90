// The stored-session reader against the model of its rules: one JSON value with only white
// space around it, no NUL, and either an object holding "refreshToken" once as a text or an
// array of exactly one text. What it accepts is written back and read again unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "json_model.h"
#include "session/stored_session.h"

namespace {

using veldrin::fuzz::ModelDocument;

std::optional<std::string> model_token(std::string_view text) {
  std::optional<ModelDocument> document = veldrin::fuzz::read_json_model(text);
  if (!document) return std::nullopt;
  if (auto elements = veldrin::fuzz::string_elements(*document, 1)) return (*elements)[0];
  return veldrin::fuzz::single_string_member(*document, "refreshToken");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto session = veldrin::session::parse_session_text(text);
  auto expected = model_token(text);
  FUZZ_CHECK(session.has_value() == expected.has_value());
  if (!session) return 0;
  FUZZ_CHECK(session->refresh_token == *expected);
  auto written = veldrin::session::write_session_text(*session);
  FUZZ_CHECK(written.has_value());
  auto again = veldrin::session::parse_session_text(*written);
  FUZZ_CHECK(again && again->refresh_token == session->refresh_token);
  return 0;
}
