import { useEffect } from "preact/hooks";
import { LoaderCircle } from "lucide-preact";
import { AdminGate } from "../pages/AdminGate";
import { LauncherShell } from "../shell/LauncherShell";
import { ViewBoundary } from "../shell/ViewBoundary";
import { WithWindowHeader } from "../shell/WindowHeader";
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

  // Read at every draw; nothing listens for changes of the path.
  const admin = isAdminRoute(globalThis.location.pathname);
  if (status !== "authenticated") {
    const screen =
      status === "booting" || status === "restoring" ? (
        <div class="restoring-screen">
          <LoaderCircle size={18} class="spin" aria-hidden="true" />
          <span>Restoring secure session…</span>
        </div>
      ) : (
        <AuthScreen unavailable={status === "unavailable"} />
      );
    // The administration route is a browser's page, without the window's title bar.
    return admin ? screen : <WithWindowHeader>{screen}</WithWindowHeader>;
  }
  return admin ? (
    <ViewBoundary offerSignOut>
      <AdminGate />
    </ViewBoundary>
  ) : (
    <LauncherShell />
  );
}
