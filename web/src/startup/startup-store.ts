// The start-up checklist and the root's two phases: the checklist first, then the launcher
// for the rest of the page's life.
import { createPageStore, type PageStore } from "../stores/page-store";
import { withTimeout, type Timers } from "../timers";

export type RowState = "pending" | "running" | "complete" | "skipped" | "failed";
export type RowId = "api" | "session" | "launcher" | "game" | "news" | "friends";

export interface StartupRow {
  id: RowId;
  label: string;
  state: RowState;
  detail?: string;
}

const ROWS: ReadonlyArray<Pick<StartupRow, "id" | "label">> = [
  { id: "api", label: "Connecting to Veldrin Services" },
  { id: "session", label: "Checking account" },
  { id: "launcher", label: "Checking launcher version" },
  { id: "game", label: "Checking game installation" },
  { id: "news", label: "Loading news" },
  { id: "friends", label: "Connecting friends" },
];

export const ROW_COUNT = ROWS.length;
export const NOT_CONFIGURED_DETAIL = "API not configured";
export const PREVIEW_DETAIL = "Development preview";
export const UNREACHABLE_DETAIL = "Unable to connect to Veldrin Services";
export const LAUNCHER_DETAIL = "Version service enabled in Phase 7";
export const FRIENDS_DETAIL = "Friends service enabled in Phase 9";

// A check that never answers would leave the checklist spinning with no way on.
export const STEP_TIMEOUT_MS = 15_000;
export const PHASE_SWITCH_MS = 300;

export type Phase = "startup" | "launcher";

export interface StartupState {
  phase: Phase;
  rows: StartupRow[];
  running: boolean;
  failed: boolean;
  run(): Promise<void>;
  openOfflinePreview(): void;
}

export interface StartupChecks {
  configured: boolean;
  health(): Promise<unknown>;
  initializeSession(): Promise<void>;
  queryInstallation(): Promise<unknown>;
  latestNews(): Promise<unknown>;
}

export function doneCount(rows: readonly StartupRow[]): number {
  return rows.filter((row) => row.state === "complete" || row.state === "skipped").length;
}

export function createStartupStore(checks: StartupChecks, timers: Timers): PageStore<StartupState> {
  return createPageStore<StartupState>((update, read) => {
    let rows: StartupRow[] = [];
    const mark = (id: RowId, state: RowState, detail?: string) => {
      rows = rows.map((row) => (row.id === id ? { id, label: row.label, state, detail } : row));
      update({ rows });
    };
    const step = <T>(work: () => Promise<T>) => withTimeout(work(), STEP_TIMEOUT_MS, timers);

    const unconfiguredRun = async () => {
      mark("api", "skipped", NOT_CONFIGURED_DETAIL);
      mark("session", "running");
      await step(checks.initializeSession);
      mark("session", "skipped", NOT_CONFIGURED_DETAIL);
      for (const id of ["launcher", "news", "friends"] as const) mark(id, "skipped", PREVIEW_DETAIL);
      mark("game", "running");
      await step(checks.queryInstallation);
      mark("game", "complete");
    };

    const configuredRun = async () => {
      mark("api", "running");
      await step(checks.health);
      mark("api", "complete");
      mark("session", "running");
      await step(checks.initializeSession);
      mark("session", "complete");
      mark("launcher", "complete", LAUNCHER_DETAIL);
      mark("game", "running");
      await step(checks.queryInstallation);
      mark("game", "complete");
      mark("news", "running");
      await step(checks.latestNews);
      mark("news", "complete");
      mark("friends", "complete", FRIENDS_DETAIL);
    };

    return {
      phase: "startup",
      rows: ROWS.map((row) => ({ ...row, state: "pending" })),
      running: false,
      failed: false,

      run: async () => {
        if (read().running || read().phase !== "startup") return;
        rows = ROWS.map((row) => ({ ...row, state: "pending" }));
        update({ running: true, failed: false, rows });
        try {
          await (checks.configured ? configuredRun() : unconfiguredRun());
        } catch {
          // Whatever step failed, the service row says so; the failed step keeps its spinner.
          mark("api", "failed", UNREACHABLE_DETAIL);
          update({ running: false, failed: true });
          return;
        }
        update({ running: false });
        timers.setTimeout(() => update({ phase: "launcher" }), PHASE_SWITCH_MS);
      },

      openOfflinePreview: () => update({ phase: "launcher" }),
    };
  });
}
