import { useEffect } from "preact/hooks";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { watchFriends } from "./friends-watch";

// Invisible: keeps the friends overview fresh and raises the new-message notification while
// a token exists.
export function FriendsWatcher() {
  const { session, friends, windowsNotifications, timers } = useServices();
  const token = useStore(session, (state) => state.accessToken);
  useEffect(() => {
    if (token === null) return undefined;
    return watchFriends(friends, windowsNotifications.sendGeneric, timers, token);
  }, [token, friends, windowsNotifications, timers]);
  return null;
}
