import type { LucideIcon } from "lucide-preact";

export interface Tab<T extends string> {
  tab: T;
  label: string;
  icon: LucideIcon;
}

// A row of header buttons of which the current one is drawn white. With `narrowIcons`, the
// words give way to the icons below a window width of 640 px and stay the buttons' names.
export function TabButtons<T extends string>(props: {
  tabs: ReadonlyArray<Tab<T>>;
  current: T;
  onSelect: (tab: T) => void;
  narrowIcons?: boolean;
}) {
  return (
    <>
      {props.tabs.map(({ tab, label, icon: Icon }) => (
        <button
          key={tab}
          type="button"
          class={`cc-header-button${props.current === tab ? " cc-header-button-active" : ""}`}
          aria-pressed={props.current === tab}
          aria-label={props.narrowIcons ? label : undefined}
          onClick={() => props.onSelect(tab)}
        >
          <Icon size={16} aria-hidden="true" />
          <span class={props.narrowIcons ? "cc-tab-word" : undefined}>{label}</span>
        </button>
      ))}
    </>
  );
}
