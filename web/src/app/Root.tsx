import { isAdminRoute, SessionGate } from "../session/SessionGate";
import { WithWindowHeader } from "../shell/WindowHeader";
import { StartupScreen } from "../startup/StartupScreen";
import { useStore } from "../stores/use-store";
import { useServices } from "./services";

// The start-up checklist first; from the switch on, the session gate for the rest of the
// page's life. The switch already waits its fixed time, so the checklist gives way in the
// same frame rather than fading on top of it.
export function Root() {
  const { startup } = useServices();
  const phase = useStore(startup, (state) => state.phase);
  if (phase !== "startup") return <SessionGate />;
  // The administration route is a browser's page, without the window's title bar.
  return isAdminRoute(globalThis.location.pathname) ? (
    <StartupScreen />
  ) : (
    <WithWindowHeader>
      <StartupScreen />
    </WithWindowHeader>
  );
}
