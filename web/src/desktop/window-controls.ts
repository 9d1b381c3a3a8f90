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
  };
}
