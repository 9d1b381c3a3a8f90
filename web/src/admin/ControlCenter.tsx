import "./admin.css";
import { useEffect } from "preact/hooks";
import { FileText, LayoutDashboard, RefreshCw } from "lucide-preact";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { useViewStore } from "../stores/use-view-store";
import { createControlCenterStore, type ControlCenterTab } from "./control-center-store";
import { PublishCenter } from "./PublishCenter";
import { StatisticsView } from "./StatisticsView";
import { TabButtons, type Tab } from "./TabButtons";

const TABS: ReadonlyArray<Tab<ControlCenterTab>> = [
  { tab: "overview", label: "Overview", icon: LayoutDashboard },
  { tab: "content", label: "Content", icon: FileText },
];

// The administrators' face of the page: statistics and the publish center.
export function ControlCenter() {
  const { session, admin } = useServices();
  const token = useStore(session, (state) => state.accessToken);
  const store = useViewStore(() => createControlCenterStore(admin));
  const state = useStore(store, (current) => current);
  useEffect(() => {
    if (token !== null) void store.getState().load(token);
  }, [store, token]);
  if (token === null) return null;
  const reload = () => void state.load(token);

  return (
    <div class="cc-page">
      <div class="cc-content">
        <header class="cc-hero">
          <div>
            <p class="eyebrow">Veldrin administration</p>
            <h1 class="cc-title">Control Center</h1>
            <p class="cc-intro">
              Secure operations, publishing and release management. Private messages, passwords and tokens are never
              displayed.
            </p>
          </div>
          <div class="cc-header-actions">
            <TabButtons tabs={TABS} current={state.tab} onSelect={state.setTab} />
            <button
              type="button"
              class="cc-header-button"
              title="Refresh statistics"
              aria-label="Refresh statistics"
              disabled={state.loading || state.tab === "content"}
              onClick={reload}
            >
              <RefreshCw size={16} class={state.loading ? "spin" : undefined} aria-hidden="true" />
            </button>
          </div>
        </header>
        {state.tab === "overview" ? (
          <StatisticsView data={state.data} loading={state.loading} error={state.error} retry={reload} />
        ) : (
          <PublishCenter accessToken={token} />
        )}
      </div>
    </div>
  );
}
