import type { LauncherReleaseForm as LauncherReleaseFormValue } from "./admin-types";
import { binder, Check, Field, FormFrame, type FormProps } from "./form-parts";

const ARCHITECTURES = ["x86_64", "i686", "aarch64"];

export function LauncherReleaseForm({ value, onChange, saving, onSubmit }: FormProps<LauncherReleaseFormValue>) {
  const bind = binder(value, onChange);
  return (
    <FormFrame
      hint="Use the address of the signed installer that the launcher's release build produced, and the content of its generated public .sig file. Never paste a private signing key here."
      saving={saving}
      saveLabel="Save launcher release"
      onSubmit={onSubmit}
      checks={<Check label="Publish immediately" {...bind.check("publish")} />}
    >
      <Field label="Version">
        <input class="field" type="text" required placeholder="0.1.1" {...bind.text("version")} />
      </Field>
      <Field label="Channel">
        <select class="field" {...bind.choice("channel")}>
          <option value="stable">Stable</option>
          <option value="beta">Beta</option>
        </select>
      </Field>
      <Field label="Architecture">
        <select class="field" {...bind.choice("architecture")}>
          {ARCHITECTURES.map((architecture) => (
            <option key={architecture} value={architecture}>
              {architecture}
            </option>
          ))}
        </select>
      </Field>
      <Field label="Direct HTTPS installer URL">
        <input
          class="field"
          type="url"
          required
          placeholder="https://cdn.example.com/launcher/Veldrin-Launcher-0.1.1-setup.exe"
          {...bind.text("downloadUrl")}
        />
      </Field>
      <Field label="Public updater signature (.sig file content)" wide>
        <textarea
          class="field cc-mono"
          required
          rows={4}
          placeholder="Paste the complete generated .sig content"
          {...bind.text("signature")}
        />
      </Field>
      <Field label="Release notes (optional)" wide>
        <textarea
          class="field"
          rows={4}
          placeholder="What changed in this launcher release?"
          {...bind.text("releaseNotes")}
        />
      </Field>
    </FormFrame>
  );
}
