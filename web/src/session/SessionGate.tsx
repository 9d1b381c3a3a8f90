import { useEffect } from "preact/hooks";
import { LoaderCircle } from "lucide-preact";
import { AdminGate } from "../pages/AdminGate";
import { LauncherShell } from "../shell/LauncherShell";
import { ViewBoundary } from "../shell/ViewBoundary";
import { useStore } from "../stores/use-store";
import { useServices } from "../app/services";
import { AuthScreen } from "./AuthScreen";

// Trailing slashes do not count; longer paths such as /admin/stats are the launcher's.
export function isAdminRoute(pathname: string): boolean {
  return pathname.replace(/\/+$/, "") === "/admin";
}

export function SessionGate() {
  const { session } = useServices();
  const status = useStore(session, (state) => state.status);
  useEffect(() => {
    void session.getState().initialize();
  }, [session]);

  if (status === "booting" || status === "restoring") {
    return (
      <div class="restoring-screen">
        <LoaderCircle size={18} class="spin" aria-hidden="true" />
        <span>Restoring secure session…</span>
      </div>
    );
  }
  if (status !== "authenticated") return <AuthScreen unavailable={status === "unavailable"} />;
  // Read at every draw; nothing listens for changes of the path.
  return isAdminRoute(globalThis.location.pathname) ? (
    <ViewBoundary offerSignOut>
      <AdminGate />
    </ViewBoundary>
  ) : (
    <LauncherShell />
  );
}
