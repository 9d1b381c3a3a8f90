// The control center's own state: its tab and the last statistics snapshot. One store per
// visit of the route, so nothing of it outlives the view.
import { messageOf } from "../api/api-error";
import { createPageStore, type PageStore } from "../stores/page-store";
import type { AdminApi } from "./admin-api";
import type { AdminDashboard } from "./admin-types";

export type ControlCenterTab = "overview" | "content";

export interface ControlCenterState {
  tab: ControlCenterTab;
  data: AdminDashboard | null;
  loading: boolean;
  error: string | null;
  setTab(tab: ControlCenterTab): void;
  // A failure keeps the previous snapshot beside the error.
  load(token: string): Promise<void>;
}

export const UNABLE_TO_LOAD_STATISTICS = "Unable to load administration statistics.";

export function createControlCenterStore(api: AdminApi): PageStore<ControlCenterState> {
  return createPageStore<ControlCenterState>((update) => ({
    tab: "overview",
    data: null,
    loading: true, // the view loads at once when it is shown
    error: null,
    setTab: (tab) => update({ tab }),
    load: async (token) => {
      update({ loading: true, error: null });
      try {
        update({ data: await api.dashboard(token) });
      } catch (error) {
        update({ error: messageOf(error, UNABLE_TO_LOAD_STATISTICS) });
      }
      update({ loading: false });
    },
  }));
}
