// The pieces the three publish forms share. The engine's own form checks (required, length,
// pattern, URL, minimum) hold the submit back; the page adds none of its own.
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { Check as CheckMark, LoaderCircle, Save } from "lucide-preact";

type KeysOf<F, T> = { [K in keyof F]: F[K] extends T ? K : never }[keyof F];
const targetOf = (event: Event) => event.currentTarget as HTMLInputElement;

export interface FormProps<F> {
  value: F;
  onChange: (value: F) => void;
  saving: boolean;
  onSubmit: () => void;
}

// Binds controls to one key of the form value each, named after it; values go out exactly as
// typed.
export function binder<F>(value: F, onChange: (value: F) => void) {
  const set = (key: keyof F, next: unknown) => onChange({ ...value, [key]: next });
  return {
    text: (key: KeysOf<F, string>) => ({
      name: String(key),
      value: value[key] as string,
      onInput: (event: Event) => set(key, targetOf(event).value),
    }),
    choice: (key: KeysOf<F, string>) => ({
      name: String(key),
      value: value[key] as string,
      onChange: (event: Event) => set(key, targetOf(event).value),
    }),
    check: (key: KeysOf<F, boolean>) => ({
      name: String(key),
      checked: value[key] as boolean,
      onChange: (event: Event) => set(key, targetOf(event).checked),
    }),
    // For a CountInput: the number, and the number typed (anything but a number counts as 0).
    count: (key: KeysOf<F, number>) => ({
      name: String(key),
      value: value[key] as number,
      onCount: (typed: number) => set(key, typed),
    }),
  };
}

const countOf = (text: string) => (text === "" || Number.isNaN(Number(text)) ? 0 : Number(text));

// A number field whose form value is 0 while empty. It shows the text as typed while that still
// reads as the form's number, so a typed "0" stays (for the field's minimum to refuse) instead of
// turning into an empty field; a new number from the form (a reset) replaces it.
export function CountInput(props: {
  name: string;
  value: number;
  onCount: (value: number) => void;
  required?: boolean;
  min?: number;
  placeholder?: string;
}) {
  const { value, onCount, ...rest } = props;
  const [typed, setTyped] = useState("");
  const shown = countOf(typed) === value ? typed : value === 0 ? "" : String(value);
  return (
    <input
      class="field"
      type="number"
      {...rest}
      value={shown}
      onInput={(event) => {
        const input = event.currentTarget;
        setTyped(input.value);
        onCount(Number.isNaN(input.valueAsNumber) ? 0 : input.valueAsNumber);
      }}
    />
  );
}

export function Field(props: { label: string; wide?: boolean; children: ComponentChildren }) {
  return (
    <label class={`cc-field${props.wide ? " cc-field-wide" : ""}`}>
      <span class="cc-field-label">{props.label}</span>
      {props.children}
    </label>
  );
}

export function Check(props: { label: string; name: string; checked: boolean; onChange: (event: Event) => void }) {
  return (
    <label class="cc-check">
      {/* The box is the page's own: the window's engine would draw a light system one. */}
      <span class="cc-box">
        <input type="checkbox" name={props.name} checked={props.checked} onChange={props.onChange} />
        <CheckMark class="cc-box-mark" size={12} strokeWidth={3} aria-hidden="true" />
      </span>
      {props.label}
    </label>
  );
}

export function FormFrame(props: {
  hint?: string;
  saving: boolean;
  saveLabel: string;
  checks: ComponentChildren;
  onSubmit: () => void;
  children: ComponentChildren;
}) {
  return (
    <form
      class="cc-form"
      onSubmit={(event) => {
        event.preventDefault();
        props.onSubmit();
      }}
    >
      {props.hint !== undefined && <p class="cc-hint">{props.hint}</p>}
      <div class="cc-fields">{props.children}</div>
      <div class="cc-form-end">
        <div class="cc-checks">{props.checks}</div>
        <button type="submit" class="action-primary" disabled={props.saving}>
          {props.saving ? (
            <LoaderCircle size={16} class="spin" aria-hidden="true" />
          ) : (
            <Save size={16} aria-hidden="true" />
          )}
          {props.saveLabel}
        </button>
      </div>
    </form>
  );
}
