// Which page the shell shows and which overlay panel is open; at most one panel at a time.
// Nothing is saved: every page load, and every sign-out (see services.ts), starts on the
// dashboard with the panel closed.
import { createPageStore, type PageStore } from "../stores/page-store";

export type PageId = "dashboard" | "game" | "patches" | "news" | "settings";

export interface NavigationState {
  page: PageId;
  friendsOpen: boolean;
  notificationsOpen: boolean;
  setPage(page: PageId): void;
  toggleFriends(): void;
  toggleNotifications(): void;
  closeOverlays(): void;
}

export function createNavigationStore(): PageStore<NavigationState> {
  return createPageStore<NavigationState>((update, read) => ({
    page: "dashboard",
    friendsOpen: false,
    notificationsOpen: false,
    setPage: (page) => update({ page, friendsOpen: false, notificationsOpen: false }),
    toggleFriends: () => update({ friendsOpen: !read().friendsOpen, notificationsOpen: false }),
    toggleNotifications: () => update({ notificationsOpen: !read().notificationsOpen, friendsOpen: false }),
    closeOverlays: () => update({ friendsOpen: false, notificationsOpen: false }),
  }));
}
