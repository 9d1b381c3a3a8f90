// Usage analytics and presence: the installation registration, event batches and heartbeats.
// Nothing is evaluated; each accepted request is recorded with the account that sent it.
import { HttpError, isNonBlankText } from "./http.mjs";

export const ANALYTICS_MESSAGES = {
  installInvalid: "An installation needs installationId, launcherVersion and platform as text.",
  batchSize: "A batch holds 1 to 20 events.",
  eventInvalid: "Each event must be an object with a type.",
  statusRequired: "A heartbeat needs a status.",
};

const MAX_BATCH = 20;
const isPlainObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

function registerInstall({ state, body, session }) {
  const { installationId, launcherVersion, platform } = body;
  if (![installationId, launcherVersion, platform].every(isNonBlankText)) {
    throw new HttpError(400, ANALYTICS_MESSAGES.installInvalid);
  }
  state.analytics.installs.push({ userId: session.account.user.id, body });
  return { data: null };
}

function receiveEvents({ state, body, session }) {
  const { events } = body;
  if (!Array.isArray(events) || events.length < 1 || events.length > MAX_BATCH) {
    throw new HttpError(400, ANALYTICS_MESSAGES.batchSize);
  }
  if (!events.every((event) => isPlainObject(event) && isNonBlankText(event.type))) {
    throw new HttpError(400, ANALYTICS_MESSAGES.eventInvalid);
  }
  // Batches are numbered from 1, so a reader can tell how the events were grouped.
  const batch = ++state.analytics.batches;
  for (const event of events) state.analytics.events.push({ userId: session.account.user.id, batch, event });
  return { data: null };
}

function heartbeat({ state, body, session }) {
  if (!isNonBlankText(body.status)) throw new HttpError(400, ANALYTICS_MESSAGES.statusRequired);
  state.analytics.heartbeats.push({ userId: session.account.user.id, body });
  return { data: null };
}

export const analyticsRoutes = [
  { method: "POST", path: "/api/analytics/install", body: true, signed: true, handler: registerInstall },
  { method: "POST", path: "/api/analytics/events", body: true, signed: true, handler: receiveEvents },
  { method: "POST", path: "/api/presence/heartbeat", body: true, signed: true, handler: heartbeat },
];
