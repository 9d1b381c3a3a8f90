import "../settings/settings.css";
import { AccountSection } from "../settings/AccountSection";
import { DesktopSection, PrivacySection } from "../settings/DesktopPrivacySections";
import { AboutBox, InertSections } from "../settings/InertSections";
import { LauncherUpdateSection } from "../updates/LauncherUpdateSection";

export function SettingsPage() {
  return (
    <div class="settings-page">
      <p class="eyebrow">Preferences</p>
      <h1 class="page-title">Settings</h1>
      <div class="settings-sections">
        <AccountSection />
        <LauncherUpdateSection />
        <DesktopSection />
        <PrivacySection />
        <InertSections />
        <AboutBox />
      </div>
    </div>
  );
}
