import type { GameReleaseForm as GameReleaseFormValue } from "./admin-types";
import { binder, Check, CountInput, Field, FormFrame, type FormProps } from "./form-parts";

// Only the digest's length is checked here; the launcher checks its digits when it installs.
export function GameReleaseForm({ value, onChange, saving, onSubmit }: FormProps<GameReleaseFormValue>) {
  const bind = binder(value, onChange);
  return (
    <FormFrame
      hint="Upload the ZIP to controlled HTTPS hosting first. The launcher verifies its size and SHA-256 before extraction."
      saving={saving}
      saveLabel="Save game release"
      onSubmit={onSubmit}
      checks={<Check label="Publish immediately" {...bind.check("publish")} />}
    >
      <Field label="Game version">
        <input class="field" type="text" required placeholder="0.4.0" {...bind.text("version")} />
      </Field>
      <Field label="Direct HTTPS ZIP URL">
        <input
          class="field"
          type="url"
          required
          placeholder="https://cdn.example.com/releases/Veldrin-0.4.0.zip"
          {...bind.text("downloadUrl")}
        />
      </Field>
      <Field label="Archive size (bytes)">
        <CountInput required min={1} placeholder="104857600" {...bind.count("archiveSize")} />
      </Field>
      <Field label="Executable inside ZIP">
        <input class="field" type="text" required placeholder="Veldrin.exe" {...bind.text("executablePath")} />
      </Field>
      <Field label="SHA-256" wide>
        <input
          type="text"
          class="field cc-mono"
          required
          minLength={64}
          maxLength={64}
          placeholder="64-character hash"
          {...bind.text("sha256")}
        />
      </Field>
    </FormFrame>
  );
}
