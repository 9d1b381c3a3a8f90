import { Bell, Gamepad2, LayoutGrid, Newspaper, ScrollText, Settings, Sparkles, Users } from "lucide-preact";
import type { LucideIcon } from "lucide-preact";
import { useServices } from "../app/services";
import { LAUNCHER_VERSION } from "../build-constants";
import { avatarLetter } from "../friends/avatar-letter";
import { receivedRequestCount } from "../friends/friends-store";
import type { PageId } from "../navigation/navigation-store";
import { useStore } from "../stores/use-store";
import { ViewBoundary } from "./ViewBoundary";

const NAVIGATION: ReadonlyArray<{ page: PageId; label: string; icon: LucideIcon }> = [
  { page: "dashboard", label: "Dashboard", icon: LayoutGrid },
  { page: "game", label: "Game", icon: Gamepad2 },
  { page: "patches", label: "Patch Notes", icon: ScrollText },
  { page: "news", label: "News", icon: Newspaper },
  { page: "settings", label: "Settings", icon: Settings },
];

function UserCard() {
  const { session } = useServices();
  const user = useStore(session, (state) => state.user);
  const displayName = user?.displayName ?? "Veldrin Player";
  const username = user?.username ?? "player";
  return (
    <div class="glass user-card">
      <div class="user-row">
        <div class="avatar" aria-hidden="true">
          {avatarLetter(displayName)}
          <span class="presence-dot" />
        </div>
        <div class="user-names">
          <div class="user-display-name">{displayName}</div>
          <div class="user-name">@{username}</div>
        </div>
      </div>
      <div class="user-version">VERSION {LAUNCHER_VERSION}</div>
    </div>
  );
}

export function Sidebar() {
  const { navigation, friends } = useServices();
  const page = useStore(navigation, (state) => state.page);
  const requests = useStore(friends, receivedRequestCount);
  const nav = navigation.getState();
  return (
    <aside class="sidebar">
      <div class="sidebar-brand">
        <div class="brand-tile brand-tile-36">
          <Sparkles size={18} />
        </div>
        <div>
          <div class="sidebar-word">VELDRIN</div>
          <div class="brand-caption">GAME LAUNCHER</div>
        </div>
      </div>
      <nav aria-label="Main navigation" class="sidebar-nav">
        {NAVIGATION.map(({ page: target, label, icon: Icon }) => (
          <button
            key={target}
            type="button"
            class={target === page ? "nav-item nav-item-active" : "nav-item"}
            aria-current={target === page ? "page" : undefined}
            onClick={() => nav.setPage(target)}
          >
            <Icon size={17} aria-hidden="true" />
            {label}
          </button>
        ))}
      </nav>
      <div class="sidebar-divider" />
      <div class="sidebar-social">
        <button type="button" class="nav-item" onClick={nav.toggleFriends}>
          <Users size={17} aria-hidden="true" />
          Friends
          {requests > 0 && <span class="badge badge-round">{requests}</span>}
        </button>
        <button type="button" class="nav-item" onClick={nav.toggleNotifications}>
          <Bell size={17} aria-hidden="true" />
          Notifications
          <span class="badge badge-white">2</span>
        </button>
      </div>
      <ViewBoundary>
        <UserCard />
      </ViewBoundary>
    </aside>
  );
}
