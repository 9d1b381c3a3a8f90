#include "installation/remote_game_version.h"

#include <array>

#include "common/json_struct.h"

namespace veldrin::installation {

Result<RemoteGameVersion> read_game_argument(const Json& value) {
  static constexpr std::array<FieldSpec, 5> kFields = {{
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
