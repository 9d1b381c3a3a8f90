import { useEffect } from "preact/hooks";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { onBeforeQuit } from "./before-quit";

// Starts the tracker for the signed-in user and stops it on sign-out, on a new token, when
// the page unloads and when the launcher quits.
export function AnalyticsSession() {
  const { session, tracker } = useServices();
  const status = useStore(session, (state) => state.status);
  const accessToken = useStore(session, (state) => state.accessToken);
  useEffect(() => {
    if (status !== "authenticated" || accessToken === null) return undefined;
    tracker.start(accessToken);
    const unload = () => void tracker.stop();
    globalThis.addEventListener("beforeunload", unload);
    const offQuit = onBeforeQuit(() => tracker.stop());
    return () => {
      offQuit();
      globalThis.removeEventListener("beforeunload", unload);
      void tracker.stop();
    };
  }, [status, accessToken, tracker]);
  return null;
}
