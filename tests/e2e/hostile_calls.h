#pragma once
// Hostile calls through the real window, run in the launcher's page: values JSON cannot
// carry, oversized and malformed messages, thousands of calls at once, and an event flood
// from the download's worker thread. Shared by the test, which checks the answers, and the
// memory benchmark, which measures around them.

#include <string>

#include "webdriver_client.h"

namespace veldrin::e2e {

// {caseName: {kind: "resolved" | "rejected", value, length}}; each value is cut to 300
// characters (a refusal that echoes a 10 MB name stays readable), its full length beside it.
Json run_hostile_cases(const Session& session, const Json& release);

// 5,000 calls posted before any is answered: {once: how many settled exactly once, outcomes:
// {"<name> <kind> <value>": count}}.
Json run_calls_in_flight(const Session& session);

// Installs the release into folder while `listeners` listeners of the download's progress
// each keep the states they are handed; all are removed at the end. {started: "started" or
// "refused: ...", sequences: {"STATE,STATE,...": listener count}}.
Json run_event_flood(const Session& session, const Json& release, const std::string& folder,
                     int listeners);

}  // namespace veldrin::e2e
