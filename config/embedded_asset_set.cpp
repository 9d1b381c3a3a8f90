// The set of this build, over the tables generated from its page build. Apart from
// embedded_assets.cpp: the tables are written in its types, so what reads them sits above both.
#include "config/embedded_assets.h"
#include "config/generated_assets.h"

namespace veldrin::config {

const EmbeddedAssetSet& embedded_asset_set() {
  static const EmbeddedAssetSet set{generated::kEmbeddedAssetTable, generated::kScriptHashList};
  return set;
}

}  // namespace veldrin::config
