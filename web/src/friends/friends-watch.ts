// The shell's background work for friends: the overview every 30 s, and one desktop
// notification whenever the unread total rises, whichever load brought the overview.
import type { PageStore } from "../stores/page-store";
import type { Timers } from "../timers";
import type { FriendsState } from "./friends-store";
import { unreadTotal } from "./presence";

export const OVERVIEW_POLL_MS = 30_000;
// The open conversation's poll, run by the friends panel while it shows the conversation.
export const MESSAGE_POLL_MS = 5_000;
// Fixed texts: a notification never carries message text or a sender's name.
export const NEW_MESSAGE_TITLE = "New Veldrin message";
export const NEW_MESSAGE_BODY = "Open Veldrin Launcher to view it.";

export type Notify = (title: string, body: string) => unknown;

// The first overview only sets the baseline; each later rise notifies once, however many
// messages it adds. A failed load brings no overview, so the last total stays.
export function watchUnreadTotal(friends: PageStore<FriendsState>, notify: Notify): () => void {
  let last: number | null = null;
  return friends.subscribe((now, before) => {
    if (now.overview === before.overview || now.overview === null) return;
    const total = unreadTotal(now.overview);
    if (last !== null && total > last) notify(NEW_MESSAGE_TITLE, NEW_MESSAGE_BODY);
    last = total;
  });
}

// Runs for one token: a new token starts over with no known total.
export function watchFriends(friends: PageStore<FriendsState>, notify: Notify, timers: Timers, token: string) {
  const unwatch = watchUnreadTotal(friends, notify);
  const load = () => void friends.getState().load(token);
  load();
  const poll = timers.setInterval(load, OVERVIEW_POLL_MS);
  return () => {
    timers.clearInterval(poll);
    unwatch();
  };
}
