import { SessionGate } from "../session/SessionGate";
import { StartupScreen } from "../startup/StartupScreen";
import { useStore } from "../stores/use-store";
import { useServices } from "./services";

// The start-up checklist first; from the switch on, the session gate for the rest of the
// page's life. The switch already waits its fixed time, so the checklist gives way in the
// same frame rather than fading on top of it.
export function Root() {
  const { startup } = useServices();
  const phase = useStore(startup, (state) => state.phase);
  return phase === "startup" ? <StartupScreen /> : <SessionGate />;
}
