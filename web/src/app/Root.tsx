import { useState } from "preact/hooks";
import { SessionGate } from "../session/SessionGate";
import { StartupScreen } from "../startup/StartupScreen";
import { useStore } from "../stores/use-store";
import { CssTransition } from "../theme/CssTransition";
import { useServices } from "./services";

const STARTUP_LEAVE_MS = 120;

// The start-up checklist first; once it has left completely, the session gate for the rest of
// the page's life.
export function Root() {
  const { startup } = useServices();
  const phase = useStore(startup, (state) => state.phase);
  const [startupGone, setStartupGone] = useState(false);
  if (startupGone) return <SessionGate />;
  return (
    <CssTransition
      in={phase === "startup"}
      duration={STARTUP_LEAVE_MS}
      classNames="screen-fade"
      onExited={() => setStartupGone(true)}
    >
      <StartupScreen />
    </CssTransition>
  );
}
