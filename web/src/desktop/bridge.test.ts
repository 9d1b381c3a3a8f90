import { afterEach, describe, expect, it, vi } from "vitest";
import { NOT_IN_DESKTOP, invoke, isDesktop, listen, type HostEventHandler, type VeldrinHost } from "./bridge";
import { createSecureSessionStorage, SECURE_STORAGE_UNAVAILABLE } from "./secure-session-storage";
import { hostBridge } from "./bridge";
import { createWindowControls } from "./window-controls";

const windowControls = createWindowControls(hostBridge);

type Invoke = (name: string, args?: unknown) => Promise<unknown>;

type Events = Partial<Pick<VeldrinHost, "listen" | "unlisten">>;

function installHost(answer: Invoke, events: Events = {}) {
  const spy = vi.fn(answer);
  globalThis.__VELDRIN_HOST__ = {
    invoke: spy,
    listen: events.listen ?? (() => Promise.reject("no events")),
    unlisten: events.unlisten ?? (async () => undefined),
  } satisfies VeldrinHost;
  return spy;
}

afterEach(() => {
  delete globalThis.__VELDRIN_HOST__;
});

describe("outside the desktop launcher", () => {
  it("takes the browser fallback everywhere and invokes nothing", async () => {
    expect(isDesktop()).toBe(false);
    await expect(invoke("launcher_health")).rejects.toBe(NOT_IN_DESKTOP);
    await expect(listen("launcher-quit-blocked", () => undefined)).rejects.toBe(NOT_IN_DESKTOP);
    expect(() => {
      windowControls.startDragging();
      windowControls.minimize();
      windowControls.toggleMaximize();
      windowControls.closeToTray();
    }).not.toThrow();
    await expect(windowControls.onQuitBlocked(() => undefined)).resolves.toBeUndefined();
    await expect(windowControls.watchTrayAvailable(() => undefined)).resolves.toBeUndefined();
    // No safe place for a refresh token in a plain browser: nothing is saved anywhere.
    const storage = createSecureSessionStorage(hostBridge);
    await expect(storage.read()).resolves.toBeNull();
    await expect(storage.write("token")).rejects.toThrow(SECURE_STORAGE_UNAVAILABLE);
    await expect(storage.clear()).resolves.toBeUndefined();
  });

  it("notices a bridge installed after the page loaded, and its removal", () => {
    expect(isDesktop()).toBe(false);
    installHost(async () => null);
    expect(isDesktop()).toBe(true);
    delete globalThis.__VELDRIN_HOST__;
    expect(isDesktop()).toBe(false);
  });
});

describe("inside the desktop launcher", () => {
  it("passes the command name and arguments and resolves with the answer", async () => {
    const host = installHost(async () => ({ native_services_ready: true, phase: 1 }));
    await expect(invoke("start_game_install", { installPath: "/games/veldrin" })).resolves.toEqual({
      native_services_ready: true,
      phase: 1,
    });
    expect(host).toHaveBeenCalledWith("start_game_install", { installPath: "/games/veldrin" });
  });

  it("rejects with the command's plain error text, not an Error", async () => {
    installHost(() => Promise.reject("Veldrin is already running."));
    const error = await invoke("launch_game").catch((e: unknown) => e);
    expect(typeof error).toBe("string");
    expect(error).toBe("Veldrin is already running.");
  });

  it("sends the window buttons' commands and ignores their failures", async () => {
    const host = installHost(() => Promise.reject("Launcher window is unavailable."));
    windowControls.startDragging();
    windowControls.minimize();
    windowControls.toggleMaximize();
    windowControls.closeToTray();
    expect(host.mock.calls.map(([name]) => name)).toEqual([
      "desktop_start_dragging",
      "desktop_minimize",
      "desktop_toggle_maximize",
      "desktop_hide",
    ]);
    await Promise.resolve();
  });

  it("keeps the refresh token only in the native store", async () => {
    const host = installHost(async (name) => (name === "read_auth_session" ? { refreshToken: "r1" } : null));
    const storage = createSecureSessionStorage(hostBridge);
    await expect(storage.read()).resolves.toEqual({ refreshToken: "r1" });
    await storage.write("r2");
    await storage.clear();
    expect(host.mock.calls).toEqual([
      ["read_auth_session", {}],
      ["store_auth_session", { session: { refreshToken: "r2" } }],
      ["clear_auth_session", {}],
    ]);
  });

  it("passes quit-refused texts on and gives no unsubscribe for a refused subscription", async () => {
    let deliver: HostEventHandler | undefined;
    installHost(async () => null, {
      listen: async (_event, callback) => {
        deliver = callback;
        return 3;
      },
    });
    const texts: string[] = [];
    const stop = await windowControls.onQuitBlocked((text) => texts.push(text));
    deliver!({ event: "launcher-quit-blocked", id: 3, payload: "Close Veldrin first." });
    expect(texts).toEqual(["Close Veldrin first."]);
    expect(stop).toBeTypeOf("function");

    installHost(async () => null, { listen: () => Promise.reject("Command plugin:event|listen not allowed by ACL") });
    await expect(windowControls.onQuitBlocked(() => undefined)).resolves.toBeUndefined();
  });

  it("follows the tray mode: subscribed before it asks, then the answer and each change", async () => {
    const steps: string[] = [];
    let deliver: HostEventHandler | undefined;
    const host = installHost(
      async (name) => {
        steps.push(name);
        return false;
      },
      {
        listen: async (event, callback) => {
          steps.push(event);
          deliver = callback;
          return 5;
        },
      },
    );
    const modes: boolean[] = [];
    const stop = await windowControls.watchTrayAvailable((available) => modes.push(available));
    expect(steps).toEqual(["launcher-tray-available", "desktop_tray_available"]);
    deliver!({ event: "launcher-tray-available", id: 5, payload: true });
    deliver!({ event: "launcher-tray-available", id: 5, payload: "true" });
    deliver!({ event: "launcher-tray-available", id: 5, payload: false });
    expect(modes).toEqual([false, true, false]);
    expect(stop).toBeTypeOf("function");

    // A refused question leaves the mode to the events.
    host.mockImplementation(() => Promise.reject("The launcher window is unavailable."));
    const later: boolean[] = [];
    await expect(windowControls.watchTrayAvailable((available) => later.push(available))).resolves.toBeTypeOf(
      "function",
    );
    deliver!({ event: "launcher-tray-available", id: 5, payload: true });
    expect(later).toEqual([true]);
  });

  it("passes each event's payload to the callback and unlistens with the same id", async () => {
    let deliver: HostEventHandler | undefined;
    const hostListen = vi.fn(async (_event: string, callback: HostEventHandler) => {
      deliver = callback;
      return 7;
    });
    const hostUnlisten = vi.fn(() => Promise.reject("Command plugin:event|unlisten not found"));
    installHost(async () => null, { listen: hostListen, unlisten: hostUnlisten });

    const payloads: unknown[] = [];
    const unlisten = await listen("launcher-quit-blocked", (payload) => payloads.push(payload));
    expect(hostListen).toHaveBeenCalledWith("launcher-quit-blocked", expect.any(Function));
    deliver!({ event: "launcher-quit-blocked", id: 7, payload: "first" });
    deliver!({ event: "launcher-quit-blocked", id: 7, payload: { state: "EXITED" } });
    expect(payloads).toEqual(["first", { state: "EXITED" }]);

    expect(() => unlisten()).not.toThrow();
    expect(hostUnlisten).toHaveBeenCalledWith("launcher-quit-blocked", 7);
    await Promise.resolve();
  });

  it("passes a refused subscription on as the plain text", async () => {
    installHost(async () => null, {
      listen: () => Promise.reject("Command plugin:event|listen not allowed by ACL"),
    });
    await expect(listen("game-process-status", () => undefined)).rejects.toBe(
      "Command plugin:event|listen not allowed by ACL",
    );
  });
});
