// Test-only routes under /__control/: reset, scripted answers (scenarios), the record of API
// requests and of analytics, forced token expiry and the published game. The page never
// calls them.
import { HttpError, isNonBlankText } from "./http.mjs";
import { friendsControlRoutes } from "./friends.mjs";

export const CONTROL_PREFIX = "/__control/";

export const CONTROL_MESSAGES = {
  path: 'A scenario needs a "path" that starts with "/".',
  method: 'The scenario "method" must be an HTTP method name such as GET.',
  status: 'The scenario "status" must be a whole number from 200 to 599.',
  contentType: 'The scenario "contentType" must be non-empty text.',
  delayMs: 'The scenario "delayMs" must be a number of milliseconds from 0 to 600000.',
  flags: 'The scenario fields "drop", "hang" and "once" must be true or false.',
  dropAndHang: "A scenario cannot both drop and hang a request.",
  game: 'Give {"game": a release description object, or null}.',
};

const isFlag = (value) => value === undefined || typeof value === "boolean";

function scenarioFrom(body) {
  const { method, path, status, body: payload, contentType, delayMs, drop, hang, once } = body;
  if (typeof path !== "string" || !path.startsWith("/")) throw new HttpError(400, CONTROL_MESSAGES.path);
  if (method !== undefined && !(typeof method === "string" && /^[A-Za-z]+$/.test(method))) {
    throw new HttpError(400, CONTROL_MESSAGES.method);
  }
  if (status !== undefined && !(Number.isInteger(status) && status >= 200 && status <= 599)) {
    throw new HttpError(400, CONTROL_MESSAGES.status);
  }
  if (contentType !== undefined && !isNonBlankText(contentType)) {
    throw new HttpError(400, CONTROL_MESSAGES.contentType);
  }
  if (delayMs !== undefined && !(typeof delayMs === "number" && delayMs >= 0 && delayMs <= 600000)) {
    throw new HttpError(400, CONTROL_MESSAGES.delayMs);
  }
  if (![drop, hang, once].every(isFlag)) throw new HttpError(400, CONTROL_MESSAGES.flags);
  if (drop && hang) throw new HttpError(400, CONTROL_MESSAGES.dropAndHang);
  return {
    method: method?.toUpperCase() ?? null,
    path,
    status: status ?? null,
    // Text goes out byte for byte (an HTML error page, say); anything else as JSON.
    body: payload === undefined ? null : typeof payload === "string" ? payload : JSON.stringify(payload),
    contentType: contentType ?? (typeof payload === "string" ? "text/plain; charset=utf-8" : "application/json; charset=utf-8"),
    delayMs: delayMs ?? 0,
    drop: drop ?? false,
    hang: hang ?? false,
    once: once ?? false,
  };
}

// The first scenario that matches, removed when it is a one-shot. A scenario
// without a method leaves preflights alone, so a "once" is not spent on them.
export function takeScenario(state, method, pathname, fullPath) {
  const index = state.scenarios.findIndex((scenario) => {
    if (scenario.method ? scenario.method !== method : method === "OPTIONS") return false;
    return scenario.path.includes("?") ? scenario.path === fullPath : scenario.path === pathname;
  });
  if (index < 0) return null;
  const scenario = state.scenarios[index];
  if (scenario.once) state.scenarios.splice(index, 1);
  return scenario;
}

// Whether the scenario writes an answer of its own (else, after any delay, the
// real handler answers).
export const scenarioAnswers = (scenario) => scenario.status !== null || scenario.body !== null;

async function reset({ state }) {
  await state.reset();
  return { data: null };
}

function addScenario({ state, body }) {
  const scenario = scenarioFrom(body);
  state.scenarios.push(scenario);
  return { status: 201, data: { scenario } };
}

function clearScenarios({ state }) {
  state.scenarios = [];
  return { data: null };
}

const listRequests = ({ state }) => ({ data: state.requests });

function expireAccessTokens({ state }) {
  state.expireAccessTokens();
  return { data: null };
}

// Any object is taken as it is, so a test can publish a release that the launcher refuses.
function publishGame({ state, body }) {
  const { game } = body;
  if (game === undefined || typeof game !== "object" || Array.isArray(game)) {
    throw new HttpError(400, CONTROL_MESSAGES.game);
  }
  state.game = game;
  return { data: { game } };
}

const listAnalytics = ({ state }) => {
  const { installs, events, heartbeats } = state.analytics;
  return { data: { installs, events, heartbeats } };
};

export const controlRoutes = [
  { method: "POST", path: "/__control/reset", handler: reset },
  { method: "POST", path: "/__control/scenario", body: true, handler: addScenario },
  { method: "DELETE", path: "/__control/scenario", handler: clearScenarios },
  { method: "GET", path: "/__control/requests", handler: listRequests },
  { method: "POST", path: "/__control/expire-access-tokens", handler: expireAccessTokens },
  { method: "POST", path: "/__control/game", body: true, handler: publishGame },
  { method: "GET", path: "/__control/analytics", handler: listAnalytics },
  ...friendsControlRoutes,
];
