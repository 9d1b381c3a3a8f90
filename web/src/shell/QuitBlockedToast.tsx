import { useEffect } from "preact/hooks";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { useViewStore } from "../stores/use-view-store";
import { createQuitNoticeStore } from "./quit-notice-store";

// Subscribes while the shell is shown; the subscription ends with it.
export function QuitBlockedToast() {
  const { windowControls, timers } = useServices();
  const notice = useViewStore(() => createQuitNoticeStore(timers));
  const text = useStore(notice, (state) => state.text);
  useEffect(() => {
    let ended = false;
    let unlisten: (() => void) | undefined;
    void windowControls.onQuitBlocked(notice.getState().show).then((stop) => {
      if (ended) stop?.();
      else unlisten = stop;
    });
    return () => {
      ended = true;
      unlisten?.();
    };
  }, [windowControls, notice]);
  if (text === null) return null;
  return (
    <div class="quit-toast" role="status">
      {text}
    </div>
  );
}
