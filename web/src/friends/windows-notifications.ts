// The user's choice of desktop notifications, kept in local storage, and the one way the page
// shows them. Only inside the desktop launcher, whose host supplies the web notification
// interface and grants it for the launcher's own page; callers pass fixed texts only, never
// message text or sender names.
import type { Bridge } from "../desktop/bridge";

export const WINDOWS_NOTIFICATIONS_KEY = "veldrin.windows-notifications";
export const PERMISSION_COMMAND = "plugin:notification|is_permission_granted";

export type PermissionState = "default" | "granted" | "denied";

// The page's web notification interface, looked up at every call.
export interface WebNotifications {
  permission(): PermissionState;
  requestPermission(): Promise<PermissionState>;
  show(title: string, options: { title: string; body: string }): void;
}

export interface WindowsNotifications {
  isEnabled(): boolean;
  disable(): void;
  // Answers whether notifications are now on; outside the launcher false, and nothing stored.
  enable(): Promise<boolean>;
  sendGeneric(title: string, body: string): Promise<void>;
}

export interface WindowsNotificationsDeps {
  bridge: Bridge;
  storage: Pick<Storage, "getItem" | "setItem">;
  notifications: WebNotifications;
}

// An engine without the interface has nothing to ask: its state reads "default", so the
// host's answer decides, and showing fails quietly.
export const browserNotifications: WebNotifications = {
  permission: () => (globalThis.Notification?.permission as PermissionState | undefined) ?? "default",
  requestPermission: async () => (await globalThis.Notification.requestPermission()) as PermissionState,
  show: (title, options) => {
    new globalThis.Notification(title, options);
  },
};

export function createWindowsNotifications({
  bridge,
  storage,
  notifications,
}: WindowsNotificationsDeps): WindowsNotifications {
  const store = (value: "enabled" | "disabled") => {
    try {
      storage.setItem(WINDOWS_NOTIFICATIONS_KEY, value);
    } catch {
      // A page without storage keeps notifications off.
    }
  };

  const isEnabled = () => {
    try {
      return storage.getItem(WINDOWS_NOTIFICATIONS_KEY) === "enabled";
    } catch {
      return false;
    }
  };

  // Any failure on the way counts as not granted.
  async function permitted(): Promise<boolean> {
    try {
      const state = notifications.permission();
      if (state !== "default") return state === "granted";
      return (await bridge.invoke<unknown>(PERMISSION_COMMAND)) === true;
    } catch {
      return false;
    }
  }

  return {
    isEnabled,
    disable: () => store("disabled"),
    enable: async () => {
      if (!bridge.isDesktop()) return false;
      let granted = await permitted();
      if (!granted) {
        try {
          granted = (await notifications.requestPermission()) === "granted";
        } catch {
          granted = false;
        }
      }
      store(granted ? "enabled" : "disabled");
      return granted;
    },
    sendGeneric: async (title, body) => {
      if (!bridge.isDesktop() || !isEnabled() || !(await permitted())) return;
      try {
        notifications.show(title, { title, body });
      } catch {
        // A refused notification is dropped.
      }
    },
  };
}
