// The settings page's on/off switch; it reports its state as pressed.
export function Switch(props: { label: string; on: boolean; disabled?: boolean; onToggle?: () => void }) {
  return (
    <button
      type="button"
      class={props.on ? "switch switch-on" : "switch"}
      aria-label={props.label}
      aria-pressed={props.on}
      disabled={props.disabled}
      onClick={props.onToggle}
    >
      <span class="switch-knob" />
    </button>
  );
}
