/*
 * Decides how long a new event waits before its batch leaves, and serializes a batch of deliveries
 * into the JSON array that the page's deliver function reads.
 */
#include "host/event_batch.h"

#include "common/json.h"

namespace veldrin::host {

std::chrono::milliseconds batch_delay(std::chrono::steady_clock::duration since_last_batch) {
  // Example: 30 ms after the last batch, a new event waits 70 ms; at 100 ms or later it leaves at
  // once.
  if (since_last_batch >= kEventBatchWindow) return std::chrono::milliseconds{0};
  // Rounded up, so the batch never leaves before its window has passed.
  return std::chrono::ceil<std::chrono::milliseconds>(kEventBatchWindow - since_last_batch);
}

std::string event_batch_text(const std::vector<EventDelivery>& batch) {
  Json items = Json::array();
  for (const EventDelivery& delivery : batch) {
    Json targets = Json::array();
    for (const auto& [id, handler] : delivery.targets)
      targets.push_back(Json::array({id, handler}));
    items.push_back(Json::array({delivery.event, delivery.payload_json, std::move(targets)}));
  }
  return items.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace veldrin::host
