#include "installation/remote_game_version.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/json_struct.h"

namespace veldrin::installation {

namespace {

// The host hands arguments over with their keys in ascending byte order, so the first
// faulty field reported is the first in that order, not in the page's.
Json with_sorted_keys(const Json& object) {
  std::vector<const std::string*> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(&it.key());
  std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) {
    return std::lexicographical_compare(
        a->begin(), a->end(), b->begin(), b->end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  });
  Json sorted = Json::object();
  for (const std::string* key : keys) sorted[*key] = object.at(*key);
  return sorted;
}

}  // namespace

Result<RemoteGameVersion> read_game_argument(const Json& argument) {
  const Json value = argument.is_object() ? with_sorted_keys(argument) : argument;
  static constexpr std::array<StructField, 5> kFields = {{
      {"version", FieldKind::kString},
      {"downloadUrl", FieldKind::kString},
      {"size", FieldKind::kUnsigned64},
      {"sha256", FieldKind::kString},
      {"executable", FieldKind::kString},
  }};
  auto fields = read_struct(value, "RemoteGameVersion", kFields);
  if (!fields) return fail(fields.error());
  auto& f = *fields;
  return RemoteGameVersion{f[0].get<std::string>(), f[1].get<std::string>(),
                           f[2].get<std::uint64_t>(), f[3].get<std::string>(),
                           f[4].get<std::string>()};
}

}  // namespace veldrin::installation
