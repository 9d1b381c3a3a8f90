import { expect, it } from "vitest";
import { createNavigationStore } from "./navigation-store";

it("keeps at most one panel open and closes it on every page change", () => {
  const navigation = createNavigationStore();
  const panels = () => [navigation.getState().friendsOpen, navigation.getState().notificationsOpen];
  const { toggleFriends, toggleNotifications, setPage, closeOverlays } = navigation.getState();
  expect(navigation.getState().page).toBe("dashboard");
  expect(panels()).toEqual([false, false]);

  toggleNotifications();
  expect(panels()).toEqual([false, true]);
  toggleFriends();
  expect(panels()).toEqual([true, false]);
  toggleFriends();
  expect(panels()).toEqual([false, false]);

  toggleFriends();
  setPage("settings");
  expect(navigation.getState().page).toBe("settings");
  expect(panels()).toEqual([false, false]);

  toggleNotifications();
  closeOverlays();
  expect(panels()).toEqual([false, false]);
});
