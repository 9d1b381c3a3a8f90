// The friends overview the sidebar's badge reads. Filled by the friends panel's own work.
import { createPageStore, type PageStore } from "../stores/page-store";

export interface FriendRequest {
  id: string;
  user: { username: string; displayName: string };
}

export interface FriendsOverview {
  incoming: FriendRequest[];
  outgoing: FriendRequest[];
  friends: unknown[];
}

export interface FriendsState {
  overview: FriendsOverview | null;
}

export function createFriendsStore(): PageStore<FriendsState> {
  return createPageStore<FriendsState>(() => ({ overview: null }));
}

export function receivedRequestCount(state: FriendsState): number {
  return state.overview?.incoming.length ?? 0;
}
