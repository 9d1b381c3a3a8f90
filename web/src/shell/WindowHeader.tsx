import { Minus, Square, X } from "lucide-preact";
import { WindowControls } from "../desktop/window-controls";

// The page draws the title bar itself; the host moves the window when the header's own
// surface (the drag-region element) is pressed.
export function WindowHeader() {
  return (
    <header class="window-header" data-drag-region>
      <span class="window-title">VELDRIN LAUNCHER</span>
      <div class="window-buttons">
        <button
          type="button"
          class="icon-button"
          aria-label="Minimize window"
          onClick={WindowControls.minimize}
        >
          <Minus size={16} />
        </button>
        <button
          type="button"
          class="icon-button"
          aria-label="Maximize window"
          onClick={WindowControls.toggleMaximize}
        >
          <Square size={14} />
        </button>
        <button
          type="button"
          class="icon-button close-to-tray"
          aria-label="Close window to system tray"
          onClick={WindowControls.closeToTray}
        >
          <X size={16} />
        </button>
      </div>
    </header>
  );
}
