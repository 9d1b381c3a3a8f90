/*
 * Holds three page scripts, each run asynchronously in the launcher's page through run_async;
 * WebDriver appends a completion callback as the last argument, which each script reads as done.
 * The scripts reach the bridge through window.__VELDRIN_HOST__ (invoke, listen, unlisten). The
 * cases script also posts raw messages straight to the veldrinHost WebKit message handler,
 * skipping the host's own encoding. The C++ functions only pack their arguments into a JSON array,
 * whose order must match what each script reads from arguments.
 */
#include "hostile_calls.h"

#include <utility>

namespace veldrin::e2e {

namespace {

// Each case runs inside Promise.resolve().then, so a synchronous throw becomes a rejection, and
// settle turns either outcome into {kind, value}. String values are kept as they are and others
// become JSON text. Both are cut to 300 characters with the full length kept beside them, so a 10
// MiB echo comes back as 300 characters plus its length. Cases are awaited one after another and
// never overlap.
constexpr const char* kCases = R"JS(
const done = arguments[arguments.length - 1];
const host = window.__VELDRIN_HOST__;
const channel = window.webkit.messageHandlers.veldrinHost;
const release = arguments[0];
const big = 'a'.repeat(10 * 1024 * 1024);
const nested = (depth) => { let v = 0; for (let i = 0; i < depth; i++) v = [v]; return v; };
const cyclic = {}; cyclic.self = cyclic;
const settle = (promise) => promise.then(
    (value) => ({kind: 'resolved', value}), (value) => ({kind: 'rejected', value}));
const cases = {
  tenMegabyteToken: () => host.invoke('store_auth_session', {session: {refreshToken: big}}),
  tenMegabytePath: () => host.invoke('start_game_install', {installPath: '/' + big, game: release}),
  tenMegabyteName: () => host.invoke(big),
  loneSurrogateValue: () => host.invoke('store_auth_session', {session: {refreshToken: '\uD800x'}}),
  loneSurrogateName: () => host.invoke('launcher_health\uDFFF'),
  pastTwoToThe64: () => host.invoke('start_game_repair',
      {game: ['1', 'https://x.test/a.zip', 18446744073709551616, 'ab'.repeat(32), 'a']}),
  nestedPastTheLimit: () => host.invoke('launcher_health', {deep: nested(1000)}),
  nestedPastTheStack: () => host.invoke('launcher_health', {deep: nested(1000000)}),
  cyclicArguments: () => host.invoke('store_auth_session', {session: cyclic}),
  functionValue: () => host.invoke('store_auth_session', {session: () => 1}),
  undefinedValue: () => host.invoke('store_auth_session', {session: undefined}),
  functionAsArguments: () => host.invoke('launcher_health', () => 1),
  bigIntValue: () => host.invoke('launcher_health', {n: 1n}),
  rawBrokenJson: () => channel.postMessage('{"name":"launcher_health",'),
  rawNotText: () => channel.postMessage({name: 'launcher_health'}),
  rawNumber: () => channel.postMessage(42),
  rawBytesNotText: () => channel.postMessage('{"name":"launcher_health","bytes":5}'),
  rawOverflowingNumber: () => channel.postMessage(
      '{"name":"start_game_repair","args":{"game":["1","https://x.test/a.zip",1e400,"a","b"]}}'),
  rawValid: () => channel.postMessage('{"name":"launcher_health","args":{}}'),
};
(async () => {
  const results = {};
  for (const [name, run] of Object.entries(cases)) {
    let result;
    try { result = await settle(Promise.resolve().then(run)); }
    catch (error) { result = {kind: 'thrown', value: String(error)}; }
    const text = typeof result.value === 'string' ? result.value : JSON.stringify(result.value);
    results[name] = {kind: result.kind, value: String(text).slice(0, 300),
                     length: String(text).length};
  }
  done(results);
})();
)JS";

// Each call counts its settling by index.
constexpr const char* kInFlight = R"JS(
const done = arguments[arguments.length - 1];
const host = window.__VELDRIN_HOST__;
const names = ['launcher_health', 'get_game_installation', 'read_auth_session',
               'validate_game_installation', 'no_such_command'];
const settled = new Array(5000).fill(0);
const outcomes = {};
const calls = settled.map((_, i) => {
  const name = names[i % names.length];
  const count = (kind, value) => {
    settled[i]++;
    const key = name + ' ' + kind + ' ' + JSON.stringify(value);
    outcomes[key] = (outcomes[key] || 0) + 1;
  };
  return host.invoke(name).then((v) => count('resolved', v), (e) => count('rejected', e));
});
Promise.all(calls).then(() => setTimeout(() => done({
  once: settled.filter((n) => n === 1).length, outcomes}), 500));
)JS";

// Registers listenerCount listeners, starts the install, then polls every 100 ms for at most 600
// rounds (about 60 s) until each listener's last state is READY or FAILED; it stops at once if the
// install was refused. Listeners are removed before counting, and identical state sequences are
// grouped, so a single key counted listenerCount times means every listener saw the same events.
constexpr const char* kFlood = R"JS(
const done = arguments[arguments.length - 1];
const [release, folder, listenerCount] = arguments;
const host = window.__VELDRIN_HOST__;
const seen = Array.from({length: listenerCount}, () => []);
(async () => {
  const ids = await Promise.all(seen.map((states) =>
      host.listen('game-download-progress', (event) => states.push(event.payload.state))));
  const started = await host.invoke('start_game_install', {installPath: folder, game: release})
      .then(() => 'started', (e) => 'refused: ' + e);
  const ended = () => seen.every((s) => ['READY', 'FAILED'].includes(s[s.length - 1]));
  for (let i = 0; i < 600 && started === 'started' && !ended(); i++) {
    await new Promise((r) => setTimeout(r, 100));
  }
  await Promise.all(ids.map((id) => host.unlisten('game-download-progress', id)));
  const sequences = {};
  for (const states of seen) {
    const key = states.join(',');
    sequences[key] = (sequences[key] || 0) + 1;
  }
  done({started, sequences});
})();
)JS";

}  // namespace

// The release becomes the script's arguments[0], ahead of the done callback.
Json run_hostile_cases(const Session& session, const Json& release) {
  return run_async(session, kCases, Json::array({release}));
}

Json run_calls_in_flight(const Session& session) { return run_async(session, kInFlight); }

Json run_event_flood(const Session& session, const Json& release, const std::string& folder,
                     int listeners) {
  // The order release, folder, listeners matches the script's destructuring of arguments.
  return run_async(session, kFlood, Json::array({release, folder, listeners}));
}

}  // namespace veldrin::e2e
