import "./shell.css";
import type { ComponentChildren, TargetedMouseEvent } from "preact";
import { Minus, Square, X } from "lucide-preact";
import { useServices } from "../app/services";
import type { WindowControls } from "../desktop/window-controls";

const CONTROLS = 'button, input, a, [role="button"]';

interface WindowButton {
  label: string;
  Icon: typeof Minus;
  size: number;
  action: keyof Pick<WindowControls, "minimize" | "toggleMaximize" | "closeToTray">;
  class: string;
}

// The header's window buttons, in the order they stand.
const WINDOW_BUTTONS: readonly WindowButton[] = [
  { label: "Minimize window", Icon: Minus, size: 16, action: "minimize", class: "icon-button" },
  { label: "Maximize window", Icon: Square, size: 14, action: "toggleMaximize", class: "icon-button" },
  {
    label: "Close window to system tray",
    Icon: X,
    size: 16,
    action: "closeToTray",
    class: "icon-button close-to-tray",
  },
];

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
        {WINDOW_BUTTONS.map(({ label, Icon, size, action, class: className }) => (
          <button
            key={action}
            type="button"
            class={className}
            aria-label={label}
            onClick={() => windowControls[action]()}
          >
            <Icon size={size} />
          </button>
        ))}
      </div>
    </header>
  );
}

// The screens before the shell (the start-up checklist, the session restore, sign-in) fill
// the frameless window as well, so they carry the same title bar: without it the window could
// not be moved, minimized, restored or closed from the page until the shell appears.
export function WithWindowHeader({ children }: { children: ComponentChildren }) {
  return (
    <div class="framed-screen">
      <WindowHeader />
      <div class="framed-body">{children}</div>
    </div>
  );
}
