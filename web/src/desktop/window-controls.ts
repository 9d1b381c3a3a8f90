// The window buttons of the page's own header. Outside the desktop launcher they do nothing;
// results and failures are ignored, the view stays as it is.
import { invoke, isDesktop } from "./bridge";

function windowCommand(name: string): void {
  if (!isDesktop()) return;
  invoke(name).catch(() => undefined);
}

export const WindowControls = {
  minimize: () => windowCommand("desktop_minimize"),
  toggleMaximize: () => windowCommand("desktop_toggle_maximize"),
  closeToTray: () => windowCommand("desktop_hide"),
};
