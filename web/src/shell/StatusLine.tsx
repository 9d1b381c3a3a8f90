import { CSSTransition } from "preact-transitioning";
import { LAUNCHER_VERSION } from "../build-constants";
import { nativeStatusStore, type NativeStatus } from "../status/native-status-store";
import { useStore } from "../status/use-store";

const STATUS_TEXT: Record<NativeStatus, string> = {
  checking: "Connecting to the launcher…",
  ready: "Native services ready",
  unavailable: "Native services unavailable",
  browser: "Browser preview",
};

export function StatusLine() {
  const status = useStore(nativeStatusStore, (state) => state.status);
  return (
    <div class="status-line">
      <span class="eyebrow">Version {LAUNCHER_VERSION}</span>
      <CSSTransition in={status !== "checking"} appear duration={150} classNames="fade">
        <span class="status-text" data-status={status}>
          {STATUS_TEXT[status]}
        </span>
      </CSSTransition>
    </div>
  );
}
