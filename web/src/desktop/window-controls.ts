// The window buttons of the page's own header and the quit-refused notice. Outside the
// desktop launcher they do nothing; results and failures are ignored, the view stays as it is.
import type { Bridge, Unlisten } from "./bridge";

export interface WindowControls {
  startDragging(): void;
  minimize(): void;
  toggleMaximize(): void;
  closeToTray(): void;
  // Resolves with the unsubscribe operation, or with none outside the desktop launcher or
  // when the subscription is refused.
  onQuitBlocked(callback: (text: string) => void): Promise<Unlisten | undefined>;
  // Calls back with whether closing the window hides it to the tray (true) or is the guarded
  // quit (false, no tray host): first the launcher's answer, then each change as a tray host
  // comes or goes. Resolves as onQuitBlocked; outside the desktop launcher it never calls back.
  watchTrayAvailable(callback: (available: boolean) => void): Promise<Unlisten | undefined>;
}

export function createWindowControls(bridge: Bridge): WindowControls {
  const command = (name: string) => {
    if (!bridge.isDesktop()) return;
    bridge.invoke(name).catch(() => undefined);
  };
  return {
    startDragging: () => command("desktop_start_dragging"),
    minimize: () => command("desktop_minimize"),
    toggleMaximize: () => command("desktop_toggle_maximize"),
    closeToTray: () => command("desktop_hide"),
    onQuitBlocked: async (callback) => {
      if (!bridge.isDesktop()) return undefined;
      try {
        return await bridge.listen<unknown>("launcher-quit-blocked", (payload) => {
          if (typeof payload === "string") callback(payload);
        });
      } catch {
        return undefined;
      }
    },
    watchTrayAvailable: async (callback) => {
      if (!bridge.isDesktop()) return undefined;
      const told = (value: unknown) => {
        if (typeof value === "boolean") callback(value);
      };
      let unlisten: Unlisten;
      try {
        // Listening first: a change between the answer and the subscription is not lost.
        unlisten = await bridge.listen<unknown>("launcher-tray-available", told);
      } catch {
        return undefined;
      }
      // Without an answer the caller keeps what it shows; the next change still comes.
      await bridge.invoke("desktop_tray_available").then(told, () => undefined);
      return unlisten;
    },
  };
}
