// Whether the native side answered its health check; the shell's status line reads it.
import { createStore } from "zustand/vanilla";
import { invoke, isDesktop } from "../desktop/bridge";

export type NativeStatus = "checking" | "ready" | "unavailable" | "browser";

export interface NativeStatusState {
  status: NativeStatus;
  check: () => Promise<void>;
}

interface LauncherHealth {
  native_services_ready: boolean;
  phase: number;
}

export const nativeStatusStore = createStore<NativeStatusState>()((set) => ({
  status: "checking",
  check: async () => {
    if (!isDesktop()) {
      set({ status: "browser" });
      return;
    }
    set({ status: "checking" });
    try {
      const health = await invoke<LauncherHealth>("launcher_health");
      set({ status: health.native_services_ready ? "ready" : "unavailable" });
    } catch {
      set({ status: "unavailable" });
    }
  },
}));
