import { useEffect, useState } from "preact/hooks";
import { Activity, Bell, Monitor } from "lucide-preact";
import type { LucideIcon } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { Switch } from "./Switch";

export function SettingsRow(props: {
  icon?: LucideIcon;
  title: string;
  text: string;
  status?: string | null;
  children?: ComponentChildren;
}) {
  const Icon = props.icon;
  return (
    <div class="settings-row">
      {Icon !== undefined && (
        <div class="settings-tile">
          <Icon size={18} aria-hidden="true" />
        </div>
      )}
      <div class="settings-row-text">
        <div class="settings-row-title">{props.title}</div>
        <div class="settings-row-line">{props.text}</div>
        {props.status && <div class="settings-status">{props.status}</div>}
      </div>
      {props.children}
    </div>
  );
}

// The close row follows what the window's close does now: with a tray host it hides the
// window, without one it is the guarded quit.
const CLOSE_TO_TRAY = {
  title: "Close to system tray",
  text: "Closing the window keeps Veldrin running. Use Quit from the tray menu after downloads, updates, and the game have stopped.",
};
const CLOSE_QUITS = {
  title: "Closing quits Veldrin",
  text: "No system tray is available, so closing the window quits Veldrin. While a download, an update, or the game is running, the window stays open until it has stopped.",
};

function useTrayAvailable(): boolean {
  const { windowControls } = useServices();
  const [available, setAvailable] = useState(true);
  useEffect(() => {
    let current = true;
    let unlisten: (() => void) | undefined;
    void windowControls
      .watchTrayAvailable((value) => {
        if (current) setAvailable(value);
      })
      .then((stop) => {
        if (current) unlisten = stop;
        else stop?.();
      });
    return () => {
      current = false;
      unlisten?.();
    };
  }, [windowControls]);
  return available;
}

export function DesktopSection() {
  const { windowsNotifications } = useServices();
  const close = useTrayAvailable() ? CLOSE_TO_TRAY : CLOSE_QUITS;
  const [enabled, setEnabled] = useState(() => windowsNotifications.isEnabled());
  const [status, setStatus] = useState<string | null>(null);
  const toggle = async () => {
    if (enabled) {
      windowsNotifications.disable();
      setEnabled(false);
      setStatus("Windows notifications are off.");
      return;
    }
    const granted = await windowsNotifications.enable();
    setEnabled(granted);
    setStatus(granted ? "Windows notifications are on." : "Windows permission was not granted.");
  };
  return (
    <section class="glass settings-section">
      <h2 class="settings-heading">DESKTOP</h2>
      <SettingsRow icon={Monitor} title={close.title} text={close.text} />
      <SettingsRow
        icon={Bell}
        title="Windows notifications"
        text="Optional alerts for launcher activity. Message text and sender details are never included in notifications."
        status={status}
      >
        <Switch label="Toggle Windows notifications" on={enabled} onToggle={() => void toggle()} />
      </SettingsRow>
    </section>
  );
}

export function PrivacySection() {
  const { tracker, session } = useServices();
  const accessToken = useStore(session, (state) => state.accessToken);
  const [enabled, setEnabled] = useState(false);
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    if (accessToken === null) {
      setEnabled(false);
      return undefined;
    }
    void tracker.optionalDiagnosticsEnabled(accessToken).then((answer) => {
      if (current) setEnabled(answer);
    });
    return () => {
      current = false;
    };
  }, [tracker, accessToken]);
  const toggle = async () => {
    const wanted = !enabled;
    setSaving(true);
    setStatus(null);
    if (await tracker.setOptionalDiagnostics(wanted)) {
      setEnabled(wanted);
      setStatus(wanted ? "Optional diagnostics are on." : "Optional diagnostics are off.");
    } else {
      setStatus("Your privacy preference could not be saved.");
    }
    setSaving(false);
  };
  return (
    <section class="glass settings-section">
      <h2 class="settings-heading">PRIVACY</h2>
      <SettingsRow
        icon={Activity}
        title="Share optional diagnostics"
        text="Helps improve update, download, and launch reliability. Diagnostic errors and optional usage events are off by default. Passwords, tokens, chat messages, local paths, and hardware identifiers are never collected."
        status={status}
      >
        <Switch label="Toggle optional diagnostics" on={enabled} disabled={saving} onToggle={() => void toggle()} />
      </SettingsRow>
    </section>
  );
}
