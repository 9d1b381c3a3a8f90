import { PageFrame } from "./PageFrame";

export function SettingsPage() {
  return <PageFrame eyebrow="Launcher" title="Settings" />;
}
