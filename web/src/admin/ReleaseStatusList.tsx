import { entriesOf, entryLines, PUBLISHED, statusAction } from "./admin-rules";
import type { AdminContent, ContentKind, EntryId } from "./admin-types";

export function ReleaseStatusList(props: {
  tab: ContentKind;
  content: AdminContent | null;
  saving: boolean;
  onChange: (kind: ContentKind, id: EntryId, publish: boolean) => void;
}) {
  const entries = entriesOf(props.content, props.tab);
  if (entries.length === 0) {
    return <div class="cc-empty-list">{`No ${props.tab === "news" ? "articles" : "releases"} yet.`}</div>;
  }
  return (
    <ul class="cc-entries">
      {entries.map((entry) => {
        const action = statusAction(entry.status);
        const { title, detail } = entryLines(props.tab, entry);
        return (
          <li key={entry.id} class="cc-entry">
            <div class="cc-entry-text">
              <div class="cc-entry-title">{title}</div>
              <div class="cc-entry-detail">{detail}</div>
            </div>
            <span class={`cc-chip${entry.status === PUBLISHED ? " cc-chip-published" : ""}`}>{entry.status}</span>
            <button
              type="button"
              class="cc-entry-button"
              disabled={props.saving}
              onClick={() => props.onChange(props.tab, entry.id, action.publish)}
            >
              {action.label}
            </button>
          </li>
        );
      })}
    </ul>
  );
}
