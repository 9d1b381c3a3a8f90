// Usage analytics and player presence for the signed-in user. One tracker lives as long as
// the page; every view and store reports through it, and it drops everything while no one is
// signed in. Only the installation id is stored; the rest lives in memory.
import { bearer, type WebApiClient } from "../api/web-api-client";
import { withTimeout, type Timers } from "../timers";
import { isUuid, randomUuid, type RandomBytes } from "./uuid";

export const INSTALLATION_ID_KEY = "veldrin.installation-id";

const OPTIONAL_EVENTS = new Set([
  "LAUNCHER_UPDATE_FAILED",
  "GAME_INSTALL_FAILED",
  "GAME_UPDATE_FAILED",
  "GAME_REPAIR_FAILED",
  "DOWNLOAD_FAILED",
  "ERROR_OCCURRED",
  "NEWS_OPENED",
  "PATCH_NOTES_OPENED",
  "UPDATE_BUTTON_CLICKED",
  "PLAY_BUTTON_CLICKED",
]);

export const BATCH_SIZE = 20;
export const QUEUE_LIMIT = 100;
export const FLUSH_DELAY_MS = 1_500;
export const RETRY_DELAY_MS = 10_000;
export const HEARTBEAT_MS = 30_000;
// How long a sign-out waits for the last batches before it goes ahead.
export const STOP_FLUSH_MS = 2_000;

export type PresenceStatus = "IN_LAUNCHER" | "IN_GAME" | "DOWNLOADING";
export type Metadata = Record<string, string>;

export interface AnalyticsEvent {
  type: string;
  installationId: string;
  sessionId: string;
  launcherVersion: string;
  gameVersion?: string;
  platform: string;
  metadata: Metadata;
}

interface Context {
  installationId: string;
  sessionId: string;
  accessToken: string;
}

// An event keeps the context it was queued under: it is only ever sent with that token.
interface Queued {
  event: AnalyticsEvent;
  context: Context;
}

export interface AnalyticsDeps {
  api: WebApiClient;
  storage: Pick<Storage, "getItem" | "setItem">;
  timers: Timers;
  random: RandomBytes;
  launcherVersion: string;
  platform: string;
}

export type AnalyticsTracker = ReturnType<typeof createAnalyticsTracker>;

const ignore = () => undefined;

export function createAnalyticsTracker(deps: AnalyticsDeps) {
  const { api, timers, launcherVersion, platform } = deps;
  let context: Context | null = null;
  let heartbeat: unknown = null;
  let flushTimer: unknown = null;
  let queue: Queued[] = [];
  let sending = false;
  let currentGameVersion: string | undefined;
  let optionalDiagnostics = false;

  const withVersion = <T extends object>(body: T, gameVersion: string | undefined) =>
    gameVersion === undefined ? body : { ...body, gameVersion };

  function installationId(): { id: string; isNew: boolean } {
    let stored: string | null = null;
    try {
      stored = deps.storage.getItem(INSTALLATION_ID_KEY);
    } catch {
      stored = null;
    }
    if (isUuid(stored)) return { id: stored, isNew: false };
    const id = randomUuid(deps.random);
    try {
      deps.storage.setItem(INSTALLATION_ID_KEY, id);
    } catch {
      // A page without storage still reports, as a new installation each time.
    }
    return { id, isNew: true };
  }

  function scheduleFlush(delay = FLUSH_DELAY_MS) {
    if (flushTimer !== null || queue.length === 0 || context === null) return;
    flushTimer = timers.setTimeout(() => {
      flushTimer = null;
      void flush();
    }, delay);
  }

  async function flush() {
    if (context === null || sending || queue.length === 0) return;
    const sender = context;
    sending = true;
    const batch = queue.splice(0, BATCH_SIZE);
    try {
      await api.post(
        "/api/analytics/events",
        { events: batch.map((queued) => queued.event) },
        bearer(sender.accessToken),
      );
    } catch {
      // A batch of a context that has ended is dropped rather than sent with the next token.
      if (context === sender) {
        queue = [...batch, ...queue].slice(0, QUEUE_LIMIT);
        scheduleFlush(RETRY_DELAY_MS);
      }
    } finally {
      sending = false;
      scheduleFlush();
    }
  }

  // Queues the event under the current context; false when it is dropped.
  function enqueue(type: string, metadata: Metadata, gameVersion: string | undefined): boolean {
    if (context === null) return false;
    if (OPTIONAL_EVENTS.has(type) && !optionalDiagnostics) return false;
    const { installationId: id, sessionId } = context;
    const event = {
      type,
      installationId: id,
      sessionId,
      launcherVersion,
      ...(gameVersion === undefined ? {} : { gameVersion }),
      platform,
      metadata,
    };
    queue.push({ event, context });
    if (queue.length > QUEUE_LIMIT) queue = queue.slice(queue.length - QUEUE_LIMIT);
    return true;
  }

  function track(type: string, metadata: Metadata = {}, gameVersion = currentGameVersion) {
    if (!enqueue(type, metadata, gameVersion)) return;
    if (queue.length >= BATCH_SIZE) void flush();
    else scheduleFlush();
  }

  function setPresence(status: PresenceStatus) {
    if (context === null) return;
    const { installationId: id, sessionId, accessToken } = context;
    const body = withVersion({ status, installationId: id, sessionId, launcherVersion }, currentGameVersion);
    api.post("/api/presence/heartbeat", body, bearer(accessToken)).catch(ignore);
  }

  async function optionalDiagnosticsEnabled(accessToken: string): Promise<boolean> {
    if (!api.configured) return false;
    try {
      const data = await api.get<{ enabled?: unknown }>("/api/account/privacy/optional-diagnostics", {
        headers: bearer(accessToken),
      });
      optionalDiagnostics = data?.enabled === true;
      return optionalDiagnostics;
    } catch {
      return false;
    }
  }

  // The queue in batches of at most 20, each holding events of one context only.
  function takeBatches(): Queued[][] {
    const batches: Queued[][] = [];
    for (const queued of queue.splice(0)) {
      const last = batches.at(-1);
      const joins = last !== undefined && last.length < BATCH_SIZE && last[0]!.context === queued.context;
      if (joins) last.push(queued);
      else batches.push([queued]);
    }
    return batches;
  }

  // What a closing sign-in still has to say. All its batches leave at once, beside any batch
  // already in flight, so that a slow one cannot hold APP_CLOSED back; the last one may
  // outlive the page. A batch that fails is dropped: its sign-in is over.
  function sendClosingBatches(): Promise<void> {
    const batches = takeBatches();
    const sent = batches.map((batch, index) =>
      api.post(
        "/api/analytics/events",
        { events: batch.map((queued) => queued.event) },
        bearer(batch[0]!.context.accessToken),
        { keepalive: index === batches.length - 1 },
      ),
    );
    return withTimeout(Promise.allSettled(sent), STOP_FLUSH_MS, timers).then(ignore, ignore);
  }

  let closing: Promise<void> = Promise.resolve();

  // Resolves once the closing batches have answered, or STOP_FLUSH_MS after the stop; a stop
  // without a context gives the last stop's wait.
  function stop(): Promise<void> {
    if (context === null) return closing;
    enqueue("APP_CLOSED", {}, currentGameVersion);
    if (heartbeat !== null) timers.clearInterval(heartbeat);
    if (flushTimer !== null) timers.clearTimeout(flushTimer);
    heartbeat = null;
    flushTimer = null;
    context = null;
    currentGameVersion = undefined;
    closing = sendClosingBatches();
    return closing;
  }

  return {
    start(accessToken: string) {
      if (!api.configured || context?.accessToken === accessToken) return;
      // The earlier sign-in takes its queue with it, so nothing of it travels with this token.
      void stop();
      const { id, isNew } = installationId();
      context = { installationId: id, sessionId: randomUuid(deps.random), accessToken };
      api
        .post("/api/analytics/install", { installationId: id, launcherVersion, platform }, bearer(accessToken))
        .catch(ignore);
      void optionalDiagnosticsEnabled(accessToken);
      if (isNew) track("APP_INSTALLED");
      track("APP_STARTED");
      setPresence("IN_LAUNCHER");
      heartbeat = timers.setInterval(
        () => setPresence(currentGameVersion === undefined ? "IN_LAUNCHER" : "IN_GAME"),
        HEARTBEAT_MS,
      );
    },
    stop,
    track,
    playRequested: () => track("PLAY_BUTTON_CLICKED"),
    gameStarted(version: string) {
      currentGameVersion = version;
      track("GAME_STARTED", {}, version);
      setPresence("IN_GAME");
    },
    gameExited(version: string) {
      track("GAME_EXITED", {}, version);
      currentGameVersion = undefined;
      setPresence("IN_LAUNCHER");
    },
    gameInstallStarted(version: string) {
      track("GAME_INSTALL_STARTED", {}, version);
      setPresence("DOWNLOADING");
    },
    gameInstallFinished(version: string, ok: boolean) {
      if (ok) track("GAME_INSTALL_COMPLETED", {}, version);
      else track("GAME_INSTALL_FAILED", { failureCategory: "INSTALL_FAILED" }, version);
      setPresence("IN_LAUNCHER");
    },
    repairStarted(version: string) {
      track("GAME_REPAIR_STARTED", {}, version);
      setPresence("DOWNLOADING");
    },
    repairFinished(version: string, ok: boolean) {
      if (ok) track("GAME_REPAIR_COMPLETED", {}, version);
      else track("GAME_REPAIR_FAILED", { failureCategory: "REPAIR_FAILED" }, version);
      setPresence("IN_LAUNCHER");
    },
    download(type: string, packageVersion: string, failureCategory?: string) {
      const metadata: Metadata = { packageVersion };
      if (failureCategory !== undefined) metadata.failureCategory = failureCategory;
      track(type, metadata, packageVersion);
    },
    operationCancelled: () => setPresence("IN_LAUNCHER"),
    error(errorType: string, errorCode: string, gameVersion?: string) {
      track("ERROR_OCCURRED", { errorType, errorCode }, gameVersion ?? currentGameVersion);
    },
    launcherUpdateAvailable: () => track("LAUNCHER_UPDATE_AVAILABLE"),
    launcherUpdateStarted: () => track("LAUNCHER_UPDATE_STARTED"),
    launcherUpdateCompleted: () => track("LAUNCHER_UPDATE_COMPLETED"),
    launcherUpdateFailed: () => track("LAUNCHER_UPDATE_FAILED", { failureCategory: "UPDATE_FAILED" }),
    optionalDiagnosticsEnabled,
    async setOptionalDiagnostics(enabled: boolean): Promise<boolean> {
      if (context === null) return false;
      try {
        await api.put("/api/account/privacy/optional-diagnostics", { enabled }, bearer(context.accessToken));
        optionalDiagnostics = enabled;
        return true;
      } catch {
        return false;
      }
    },
  };
}
