import type { TargetedMouseEvent } from "preact";
import { Minus, Square, X } from "lucide-preact";
import { useServices } from "../app/services";

const CONTROLS = 'button, input, a, [role="button"]';

// The page draws the title bar itself. The host moves the window when the header's own
// surface (the drag-region mark) is pressed; a press anywhere in the header but on a control
// also asks for a move, for the header's text and gaps.
export function WindowHeader() {
  const { windowControls } = useServices();
  const press = (event: TargetedMouseEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    if (event.target instanceof Element && event.target.closest(CONTROLS)) return;
    windowControls.startDragging();
  };
  return (
    <header class="window-header" data-drag-region onMouseDown={press}>
      <span class="window-title">VELDRIN LAUNCHER</span>
      <div class="window-buttons">
        <button type="button" class="icon-button" aria-label="Minimize window" onClick={windowControls.minimize}>
          <Minus size={16} />
        </button>
        <button type="button" class="icon-button" aria-label="Maximize window" onClick={windowControls.toggleMaximize}>
          <Square size={14} />
        </button>
        <button
          type="button"
          class="icon-button close-to-tray"
          aria-label="Close window to system tray"
          onClick={windowControls.closeToTray}
        >
          <X size={16} />
        </button>
      </div>
    </header>
  );
}
