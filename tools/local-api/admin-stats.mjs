// The administration figures, computed from what this API has recorded: accounts and their
// registrations, sign-ins, open sessions, presence heartbeats, analytics installs and events.
// The analytics record keeps no arrival times and lives only as long as this process (or until
// a reset), so all of it counts as today's and as the last 30 days'.

const DAY_MS = 24 * 60 * 60 * 1000;
const TOP_ERRORS = 10;
const PRESENCE = new Map([
  ["IN_LAUNCHER", "inLauncher"],
  ["IN_GAME", "inGame"],
  ["DOWNLOADING", "downloading"],
]);

const round1 = (value) => Math.round(value * 10) / 10;
const percentOf = (part, whole) => (whole === 0 ? 0 : round1((part / whole) * 100));

// Accounts whose access token still works, by id.
function onlineAccounts(state) {
  const now = state.now();
  const online = new Set();
  for (const session of state.sessions.values()) {
    if (now < session.accessExpiresAt) online.add(session.account.user.id);
  }
  return online;
}

function latestBy(entries, keyOf) {
  const latest = new Map();
  for (const entry of entries) latest.set(keyOf(entry), entry);
  return latest;
}

const eventsOf = (state, type) => state.analytics.events.filter(({ event }) => event.type === type);

// Sign-ins and registrations since the given moment; analytics activity counts always.
function activeSince(state, since) {
  const active = new Set(state.signIns.filter((signIn) => signIn.at >= since).map((signIn) => signIn.userId));
  const { installs, events, heartbeats } = state.analytics;
  for (const entry of [...installs, ...events, ...heartbeats]) active.add(entry.userId);
  return active.size;
}

const registeredSince = (state, since) =>
  state.accounts.filter((account) => account.registeredAt !== undefined && account.registeredAt >= since).length;

const startOfDay = (now) => now - (now % DAY_MS); // UTC

export function overviewStats(state) {
  const today = startOfDay(state.now());
  const online = onlineAccounts(state);
  const presence = latestBy(state.analytics.heartbeats, (heartbeat) => heartbeat.userId);
  const counts = { inLauncher: 0, inGame: 0, downloading: 0, away: 0 };
  for (const userId of online) {
    // Signed in without a heartbeat, or with a status the launcher does not send: away.
    counts[PRESENCE.get(presence.get(userId)?.body.status) ?? "away"] += 1;
  }
  // The most that can have been online at once today: everyone online now or signed in today.
  const seenToday = new Set(online);
  for (const signIn of state.signIns) if (signIn.at >= today) seenToday.add(signIn.userId);
  return {
    online: online.size,
    peakToday: seenToday.size,
    inGame: counts.inGame,
    inLauncher: counts.inLauncher,
    downloading: counts.downloading,
    away: counts.away,
    totalAccounts: state.accounts.length,
    newUsersToday: registeredSince(state, today),
    downloadsToday: eventsOf(state, "DOWNLOAD_STARTED").length,
    apiHealth: "ok",
  };
}

export function userStats(state) {
  const now = state.now();
  const today = startOfDay(now);
  return {
    dau: activeSince(state, today),
    wau: activeSince(state, now - 7 * DAY_MS),
    mau: activeSince(state, now - 30 * DAY_MS),
    registrationsToday: registeredSince(state, today),
    registrationsWeek: registeredSince(state, now - 7 * DAY_MS),
    registrationsMonth: registeredSince(state, now - 30 * DAY_MS),
  };
}

export function downloadStats(state) {
  const started = eventsOf(state, "DOWNLOAD_STARTED").length;
  const completed = eventsOf(state, "DOWNLOAD_COMPLETED").length;
  return {
    started,
    completed,
    failed: eventsOf(state, "DOWNLOAD_FAILED").length,
    successRate: percentOf(completed, started),
  };
}

// Reported errors by code, most frequent first.
export function errorStats(state) {
  const totals = new Map();
  for (const { event } of eventsOf(state, "ERROR_OCCURRED")) {
    const code = typeof event.metadata?.errorCode === "string" ? event.metadata.errorCode : "UNKNOWN";
    totals.set(code, (totals.get(code) ?? 0) + 1);
  }
  return [...totals]
    .map(([error_code, total]) => ({ error_code, total }))
    .sort((a, b) => b.total - a.total || a.error_code.localeCompare(b.error_code))
    .slice(0, TOP_ERRORS);
}

// Each installation counts once, with the version it reported last.
function shares(versions) {
  const counts = new Map();
  for (const version of versions) counts.set(version, (counts.get(version) ?? 0) + 1);
  return [...counts]
    .sort((a, b) => b[1] - a[1] || b[0].localeCompare(a[0]))
    .map(([version, count]) => ({ version, percentage: percentOf(count, versions.length) }));
}

export function versionStats(state) {
  const { installs, heartbeats } = state.analytics;
  const installations = latestBy(installs, (install) => install.body.installationId);
  const playing = latestBy(
    heartbeats.filter((heartbeat) => typeof heartbeat.body.gameVersion === "string"),
    (heartbeat) => heartbeat.body.installationId ?? heartbeat.userId,
  );
  return {
    launcherVersions: shares([...installations.values()].map((install) => install.body.launcherVersion)),
    gameVersions: shares([...playing.values()].map((heartbeat) => heartbeat.body.gameVersion)),
  };
}
