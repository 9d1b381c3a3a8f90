import type { LucideIcon } from "lucide-preact";
import { LoaderCircle } from "lucide-preact";

// A one-line text field with its compact send button, which shows a spinner while busy.
export function SendField(props: {
  value: string;
  onInput: (value: string) => void;
  onSubmit: () => void;
  placeholder: string;
  maxLength: number;
  buttonLabel: string;
  icon: LucideIcon;
  disabled: boolean;
  busy: boolean;
}) {
  const Icon = props.busy ? LoaderCircle : props.icon;
  return (
    <form
      class="friends-form"
      onSubmit={(event) => {
        event.preventDefault();
        props.onSubmit();
      }}
    >
      <input
        class="field friends-input"
        type="text"
        maxLength={props.maxLength}
        placeholder={props.placeholder}
        aria-label={props.placeholder}
        autocomplete="off"
        value={props.value}
        onInput={(event) => props.onInput(event.currentTarget.value)}
      />
      <button
        type="submit"
        class="action-primary friends-send"
        aria-label={props.buttonLabel}
        disabled={props.disabled}
      >
        <Icon size={16} class={props.busy ? "spin" : undefined} aria-hidden="true" />
      </button>
    </form>
  );
}
