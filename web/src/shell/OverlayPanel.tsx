import { useRef } from "preact/hooks";
import { X } from "lucide-preact";
import { useServices } from "../app/services";
import { FriendsPanel } from "../friends/FriendsPanel";
import { NotificationsPanel } from "../friends/NotificationsPanel";
import { useStore } from "../stores/use-store";
import { CssTransition } from "../theme/CssTransition";
import { useEscapeClose } from "../theme/use-escape-close";
import { ViewBoundary } from "./ViewBoundary";

const OVERLAY_MS = 180;

export function OverlayPanel() {
  const { navigation } = useServices();
  const friendsOpen = useStore(navigation, (state) => state.friendsOpen);
  const notificationsOpen = useStore(navigation, (state) => state.notificationsOpen);
  const open = friendsOpen || notificationsOpen;
  const close = navigation.getState().closeOverlays;
  useEscapeClose(open, close);
  // The panel that is leaving keeps its content until it is gone.
  const shown = useRef<"friends" | "notifications">("friends");
  if (open) shown.current = friendsOpen ? "friends" : "notifications";
  return (
    <>
      <CssTransition in={open} duration={OVERLAY_MS} classNames="overlay-fade">
        <button type="button" class="overlay-backdrop" aria-label="Close panel" onClick={close} />
      </CssTransition>
      <CssTransition in={open} duration={OVERLAY_MS} classNames="overlay-slide">
        <aside class="overlay-panel" data-panel={shown.current}>
          <button type="button" class="icon-button overlay-close" aria-label="Close panel" onClick={close}>
            <X size={16} />
          </button>
          <ViewBoundary key={shown.current}>
            {shown.current === "friends" ? <FriendsPanel /> : <NotificationsPanel />}
          </ViewBoundary>
        </aside>
      </CssTransition>
    </>
  );
}
