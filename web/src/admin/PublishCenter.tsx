import { useEffect } from "preact/hooks";
import { Gamepad2, LoaderCircle, MonitorDown, Newspaper, RefreshCw } from "lucide-preact";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { useViewStore } from "../stores/use-view-store";
import type { ContentKind } from "./admin-types";
import { GameReleaseForm } from "./GameReleaseForm";
import { LauncherReleaseForm } from "./LauncherReleaseForm";
import { NewsForm } from "./NewsForm";
import { createPublishStore, type PublishState } from "./publish-store";
import { ReleaseStatusList } from "./ReleaseStatusList";
import { TabButtons, type Tab } from "./TabButtons";

const TABS: ReadonlyArray<Tab<ContentKind>> = [
  { tab: "news", label: "News & patches", icon: Newspaper },
  { tab: "game", label: "Game release", icon: Gamepad2 },
  { tab: "launcher", label: "Launcher update", icon: MonitorDown },
];

function TabForm({ state, submit }: { state: PublishState; submit: () => void }) {
  const { forms, saving } = state;
  switch (state.tab) {
    case "news":
      return (
        <NewsForm value={forms.news} onChange={(v) => state.setForm("news", v)} saving={saving} onSubmit={submit} />
      );
    case "game":
      return (
        <GameReleaseForm
          value={forms.game}
          onChange={(v) => state.setForm("game", v)}
          saving={saving}
          onSubmit={submit}
        />
      );
    case "launcher":
      return (
        <LauncherReleaseForm
          value={forms.launcher}
          onChange={(v) => state.setForm("launcher", v)}
          saving={saving}
          onSubmit={submit}
        />
      );
  }
}

export function PublishCenter({ accessToken }: { accessToken: string }) {
  const { admin } = useServices();
  const store = useViewStore(() => createPublishStore(admin));
  const state = useStore(store, (current) => current);
  useEffect(() => {
    void store.getState().loadContent(accessToken);
  }, [store, accessToken]);

  return (
    <div class="cc-publish">
      <section class="cc-panel cc-publish-panel">
        <div class="cc-panel-head">
          <div>
            <p class="eyebrow">Publish center</p>
            <h2 class="cc-panel-title">Content &amp; releases</h2>
          </div>
          <span class="cc-badge">ADMIN ONLY</span>
        </div>
        <div class="cc-kind-tabs">
          <TabButtons tabs={TABS} current={state.tab} onSelect={state.setTab} narrowIcons />
        </div>
        {state.error !== null && (
          <p class="cc-line cc-line-error" role="alert">
            {state.error}
          </p>
        )}
        {state.success !== null && (
          <p class="cc-line cc-line-success" role="status">
            {state.success}
          </p>
        )}
        <TabForm state={state} submit={() => void state.submit(accessToken)} />
      </section>
      <section class="cc-panel cc-publish-panel">
        <div class="cc-panel-head">
          <div>
            <p class="eyebrow">Recent entries</p>
            <h2 class="cc-panel-title">Release status</h2>
          </div>
          <button type="button" class="cc-header-button" onClick={() => void state.loadContent(accessToken)}>
            <RefreshCw size={16} aria-hidden="true" />
            Refresh
          </button>
        </div>
        {state.loading ? (
          <div class="cc-list-loading">
            <LoaderCircle size={22} class="spin" aria-label="Loading entries" />
          </div>
        ) : (
          <ReleaseStatusList
            tab={state.tab}
            content={state.content}
            saving={state.saving}
            onChange={(kind, id, publish) => void state.changeStatus(accessToken, kind, id, publish)}
          />
        )}
      </section>
    </div>
  );
}
