import { Settings } from "lucide-preact";
import { LAUNCHER_VERSION } from "../build-constants";
import { SettingsRow } from "./DesktopPrivacySections";
import { Switch } from "./Switch";

const INERT: ReadonlyArray<{ heading: string; rows: readonly string[] }> = [
  { heading: "GENERAL", rows: ["Launch Veldrin with Windows", "Start minimized", "Reduced motion"] },
  { heading: "DOWNLOADS", rows: ["Game installation path", "Maximum download speed", "Temporary download location"] },
];

// Rows that announce settings to come; none of their controls does anything yet.
export function InertSections() {
  return (
    <>
      {INERT.map(({ heading, rows }) => (
        <section key={heading} class="glass settings-section">
          <h2 class="settings-heading">{heading}</h2>
          {rows.map((title, index) => (
            <SettingsRow key={title} title={title} text="Available when native settings are connected">
              {index === 0 ? (
                <Switch label={`Toggle ${title}`} on={false} />
              ) : (
                <button type="button" class="settings-configure">
                  Configure
                </button>
              )}
            </SettingsRow>
          ))}
        </section>
      ))}
    </>
  );
}

export function AboutBox() {
  return (
    <section class="glass settings-section">
      <SettingsRow icon={Settings} title="About Veldrin Launcher" text={`Version ${LAUNCHER_VERSION}`} />
    </section>
  );
}
