// A stand-in for the launcher's native side, installed before the page's own script as the
// host does: it records every call, answers the session commands from an in-memory store,
// can refuse any command with a plain text, and emits events to the page's listeners.
import type { Page } from "playwright-core";

export interface FakeNativeOptions {
  storedRefreshToken?: string | null;
  refusals?: Record<string, string>;
  // Fixed answers of commands, by name, in place of the defaults below.
  answers?: Record<string, unknown>;
}

export type Call = [string, unknown];

declare global {
  interface Window {
    __fakeNative: {
      calls: Call[];
      stored: { refreshToken: string } | null;
      emit(event: string, payload: unknown): void;
      answer(name: string, value: unknown): void;
      refuse(name: string, text: string | null): void;
    };
  }
}

function install(options: FakeNativeOptions) {
  const calls: Call[] = [];
  const listeners = new Map<number, { event: string; callback: (event: unknown) => void }>();
  let nextId = 1;
  const refusals = options.refusals ?? {};
  const fake = {
    calls,
    stored: options.storedRefreshToken ? { refreshToken: options.storedRefreshToken } : null,
    emit(event: string, payload: unknown) {
      for (const [id, listener] of listeners) {
        if (listener.event === event) listener.callback({ event, id, payload });
      }
    },
    answer(name: string, value: unknown) {
      answers[name] = () => value;
    },
    refuse(name: string, text: string | null) {
      if (text === null) delete refusals[name];
      else refusals[name] = text;
    },
  };
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    read_auth_session: () => fake.stored,
    store_auth_session: (args) => {
      fake.stored = args.session as { refreshToken: string };
      return null;
    },
    clear_auth_session: () => {
      fake.stored = null;
      return null;
    },
    get_game_installation: () => ({
      state: "NOT_INSTALLED",
      installPath: null,
      installedVersion: null,
      executablePath: null,
      requiredBytes: null,
      availableBytes: null,
      message: null,
    }),
    desktop_start_dragging: () => null,
    desktop_minimize: () => null,
    desktop_toggle_maximize: () => null,
    desktop_hide: () => null,
    // Long work only starts here; its events are the test's to emit.
    start_game_install: () => null,
    start_game_repair: () => null,
    pause_game_download: () => null,
    resume_game_download: () => null,
    cancel_game_download: () => null,
    install_launcher_update: () => null,
    // The host grants web notifications for the launcher's own page.
    "plugin:notification|is_permission_granted": () => true,
  };
  for (const [name, value] of Object.entries(options.answers ?? {})) answers[name] = () => value;
  window.__fakeNative = fake;
  window.__VELDRIN_HOST__ = {
    invoke(name: string, args: unknown = {}) {
      calls.push([name, args]);
      const refusal = refusals[name];
      if (refusal !== undefined) return Promise.reject(refusal);
      const answer = answers[name];
      if (answer === undefined) return Promise.reject(`Command ${name} not found`);
      return Promise.resolve(answer(args as Record<string, unknown>));
    },
    listen(event: string, callback: (event: unknown) => void) {
      const id = nextId++;
      listeners.set(id, { event, callback });
      calls.push(["plugin:event|listen", { event }]);
      return Promise.resolve(id);
    },
    unlisten(event: string, id: number) {
      listeners.delete(id);
      calls.push(["plugin:event|unlisten", { event }]);
      return Promise.resolve();
    },
  } as never;
}

export async function installFakeNative(page: Page, options: FakeNativeOptions = {}): Promise<void> {
  await page.addInitScript(install, options);
}

export const nativeCalls = (page: Page) => page.evaluate(() => window.__fakeNative.calls);
export const storedToken = (page: Page) => page.evaluate(() => window.__fakeNative.stored?.refreshToken ?? null);
