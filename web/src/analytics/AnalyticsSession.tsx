import { useEffect } from "preact/hooks";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";

// Starts the tracker for the signed-in user and stops it on sign-out, on a new token and
// when the page unloads.
export function AnalyticsSession() {
  const { session, tracker } = useServices();
  const status = useStore(session, (state) => state.status);
  const accessToken = useStore(session, (state) => state.accessToken);
  useEffect(() => {
    if (status !== "authenticated" || accessToken === null) return undefined;
    tracker.start(accessToken);
    const unload = () => tracker.stop();
    globalThis.addEventListener("beforeunload", unload);
    return () => {
      globalThis.removeEventListener("beforeunload", unload);
      tracker.stop();
    };
  }, [status, accessToken, tracker]);
  return null;
}
