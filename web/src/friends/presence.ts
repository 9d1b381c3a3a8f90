// How a friend's presence reads, and the unread total the notifications follow.
import type { FriendsOverview } from "./friends-api";

const PRESENCE_LABELS: Readonly<Record<string, string>> = {
  OFFLINE: "Offline",
  ONLINE: "Online",
  IN_LAUNCHER: "In Launcher",
  DOWNLOADING: "Downloading",
  IN_GAME: "In Game · Veldrin",
  AWAY: "Away",
};

// A value outside the table has no label.
export function presenceLabel(presence: string): string {
  return Object.hasOwn(PRESENCE_LABELS, presence) ? PRESENCE_LABELS[presence]! : "";
}

// Everything but "OFFLINE" shows the green dot, unknown values included.
export const isOnline = (presence: string) => presence !== "OFFLINE";

export function unreadTotal(overview: FriendsOverview): number {
  return overview.friends.reduce((sum, friend) => sum + friend.unreadCount, 0);
}
