import { describe, expect, it, vi } from "vitest";
import type { Bridge } from "../desktop/bridge";
import {
  createWindowsNotifications,
  PERMISSION_COMMAND,
  WINDOWS_NOTIFICATIONS_KEY,
  type PermissionState,
} from "./windows-notifications";

interface Setup {
  stored?: string | null;
  desktop?: boolean;
  permission?: PermissionState;
  // The host's answer to the permission command, or a refusal text.
  host?: boolean | string;
  request?: PermissionState;
}

function harness({ stored = null, desktop = true, permission = "default", host = true, request = "denied" }: Setup) {
  const values = new Map<string, string>(stored === null ? [] : [[WINDOWS_NOTIFICATIONS_KEY, stored]]);
  const storage = {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: vi.fn((key: string, value: string) => void values.set(key, value)),
  };
  const bridge: Bridge = {
    isDesktop: () => desktop,
    invoke: vi.fn(async (name: string) => {
      if (name !== PERMISSION_COMMAND) throw `Command ${name} not found`;
      if (typeof host === "string") throw host;
      return host;
    }) as Bridge["invoke"],
    listen: vi.fn(),
  };
  const shown: unknown[] = [];
  const requestPermission = vi.fn(async () => request);
  const notifications = createWindowsNotifications({
    bridge,
    storage,
    notifications: {
      permission: () => permission,
      requestPermission,
      show: (title, options) => void shown.push([title, options]),
    },
  });
  return {
    notifications,
    storage,
    shown,
    requestPermission,
    stored: () => values.get(WINDOWS_NOTIFICATIONS_KEY) ?? null,
  };
}

describe("sendGeneric", () => {
  const matrix: Array<[string, Setup, boolean]> = [
    ["enabled, desktop, granted", { stored: "enabled", permission: "granted" }, true],
    ["enabled, desktop, state default and the host grants", { stored: "enabled", host: true }, true],
    [
      "enabled, desktop, denied (the host is not asked)",
      { stored: "enabled", permission: "denied", host: true },
      false,
    ],
    ["enabled, desktop, state default and the host does not grant", { stored: "enabled", host: false }, false],
    [
      "enabled, desktop, state default and the host refuses the command",
      { stored: "enabled", host: "Command not allowed by ACL" },
      false,
    ],
    ["enabled, browser, granted", { stored: "enabled", desktop: false, permission: "granted" }, false],
    ["disabled, desktop, granted", { stored: "disabled", permission: "granted" }, false],
    ["any other value, desktop, granted", { stored: "ENABLED", permission: "granted" }, false],
    ["nothing stored, desktop, granted", { permission: "granted" }, false],
  ];

  it.each(matrix)("%s", async (_name, setup, shows) => {
    const h = harness(setup);
    await h.notifications.sendGeneric("New Veldrin message", "Open Veldrin Launcher to view it.");
    expect(h.shown).toEqual(
      shows
        ? [["New Veldrin message", { title: "New Veldrin message", body: "Open Veldrin Launcher to view it." }]]
        : [],
    );
    expect(h.requestPermission).not.toHaveBeenCalled();
  });
});

describe("enable and disable", () => {
  const cases: Array<[string, Setup, boolean, string | null, boolean]> = [
    // name, setup, answer, stored afterwards, whether permission was requested
    [
      "in a browser: false, and nothing stored",
      { stored: "disabled", desktop: false, permission: "granted" },
      false,
      "disabled",
      false,
    ],
    ["already granted", { permission: "granted" }, true, "enabled", false],
    ["granted by the host", { host: true }, true, "enabled", false],
    ["not granted, then granted on request", { host: false, request: "granted" }, true, "enabled", true],
    ["denied, and denied again on request", { permission: "denied", request: "denied" }, false, "disabled", true],
    ["a host refusal, then a dismissed request", { host: "no", request: "default" }, false, "disabled", true],
  ];

  it.each(cases)("%s", async (_name, setup, answer, stored, requested) => {
    const h = harness(setup);
    expect(await h.notifications.enable()).toBe(answer);
    expect(h.stored()).toBe(stored);
    expect(h.notifications.isEnabled()).toBe(stored === "enabled");
    expect(h.requestPermission).toHaveBeenCalledTimes(requested ? 1 : 0);
    if (setup.desktop === false) expect(h.storage.setItem).not.toHaveBeenCalled();
  });

  it("disable stores disabled, also outside the launcher", () => {
    const h = harness({ stored: "enabled", desktop: false });
    h.notifications.disable();
    expect(h.stored()).toBe("disabled");
    expect(h.notifications.isEnabled()).toBe(false);
  });
});
