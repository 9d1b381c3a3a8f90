import "./settings.css";
import { LauncherUpdateSection } from "./LauncherUpdateSection";
import { PageFrame } from "./PageFrame";

export function SettingsPage() {
  return (
    <PageFrame eyebrow="Launcher" title="Settings">
      <div class="settings-sections">
        <LauncherUpdateSection />
      </div>
    </PageFrame>
  );
}
