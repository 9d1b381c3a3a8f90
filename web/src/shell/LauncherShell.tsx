import "./shell.css";
import { AnalyticsSession } from "../analytics/AnalyticsSession";
import { useServices } from "../app/services";
import { FriendsWatcher } from "../friends/FriendsWatcher";
import type { PageId } from "../navigation/navigation-store";
import { DashboardPage } from "../pages/DashboardPage";
import { GamePage } from "../game/GamePage";
import { NewsPage } from "../pages/NewsPage";
import { SettingsPage } from "../pages/SettingsPage";
import { useStore } from "../stores/use-store";
import { OverlayPanel } from "./OverlayPanel";
import { QuitBlockedToast } from "./QuitBlockedToast";
import { Sidebar } from "./Sidebar";
import { ViewBoundary } from "./ViewBoundary";
import { WindowHeader } from "./WindowHeader";

function CurrentPage({ page }: { page: PageId }) {
  switch (page) {
    case "dashboard":
      return <DashboardPage />;
    case "game":
      return <GamePage />;
    case "patches":
      return (
        <NewsPage
          title="Patch Notes"
          intro="Release notes, balance changes and technical updates."
          initialCategory="PATCH_NOTES"
        />
      );
    case "news":
      return (
        <NewsPage title="Latest News" intro="World updates, events and service announcements." initialCategory="ALL" />
      );
    case "settings":
      return <SettingsPage />;
  }
}

export function LauncherShell() {
  const { navigation } = useServices();
  const page = useStore(navigation, (state) => state.page);
  return (
    <div class="launcher-shell">
      <AnalyticsSession />
      <FriendsWatcher />
      <QuitBlockedToast />
      <WindowHeader />
      <div class="shell-body">
        <Sidebar />
        <div class="page-frame">
          <main class="page-area">
            {/* A new page is created at every change, so it enters afresh. */}
            <div class="page-column" key={page} data-page={page}>
              <ViewBoundary offerSignOut>
                <CurrentPage page={page} />
              </ViewBoundary>
            </div>
          </main>
          <OverlayPanel />
        </div>
      </div>
    </div>
  );
}
