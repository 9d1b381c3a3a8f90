import { useEffect } from "preact/hooks";
import "./startup.css";
import { Check, LoaderCircle, RotateCw, TriangleAlert } from "lucide-preact";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { doneCount, ROW_COUNT, type StartupRow } from "./startup-store";

function RowMark({ state }: { state: StartupRow["state"] }) {
  switch (state) {
    case "complete":
      return <Check size={14} class="row-mark row-mark-complete" aria-hidden="true" />;
    case "failed":
      return <TriangleAlert size={14} class="row-mark row-mark-failed" aria-hidden="true" />;
    case "running":
      return <LoaderCircle size={14} class="row-mark spin" aria-hidden="true" />;
    default:
      return (
        <span class="row-mark row-mark-idle" aria-hidden="true">
          <span class="row-dot" />
        </span>
      );
  }
}

export function StartupScreen({ class: className }: { class?: string }) {
  const { startup } = useServices();
  const { rows, failed, running } = useStore(startup, (state) => state);
  useEffect(() => {
    void startup.getState().run();
  }, [startup]);
  const done = doneCount(rows);

  return (
    <div class={`startup-screen ${className ?? ""}`}>
      <div class="startup-glow" aria-hidden="true" />
      <section class="glass startup-card" aria-live="polite">
        <div class="startup-brand">
          <div class="brand-tile brand-tile-48">V</div>
          <div>
            <div class="startup-word">VELDRIN</div>
            <div class="startup-caption">LAUNCHER INITIALIZATION</div>
          </div>
        </div>
        <div class="startup-headline">
          <div>
            <h1>{failed ? "Veldrin Services Unavailable" : "Connecting to Veldrin Services…"}</h1>
            <p>{failed ? "Check your connection or retry when the service is ready." : "Running startup checks"}</p>
          </div>
          <span class="startup-counter" data-testid="startup-counter">
            {done}/{ROW_COUNT}
          </span>
        </div>
        <div class="startup-track">
          <div class="startup-fill" style={{ width: `${(done / ROW_COUNT) * 100}%` }} />
        </div>
        <ul class="startup-rows">
          {rows.map((row) => (
            <li key={row.id} class="startup-row" data-row={row.id} data-state={row.state}>
              <RowMark state={row.state} />
              <span class="row-label">{row.label}</span>
              {row.detail !== undefined && <span class="row-detail">{row.detail}</span>}
            </li>
          ))}
        </ul>
        {failed && !running && (
          <div class="startup-actions">
            <button type="button" class="action-primary" onClick={() => void startup.getState().run()}>
              <RotateCw size={16} aria-hidden="true" />
              Try again
            </button>
            <button type="button" class="action-secondary" onClick={() => startup.getState().openOfflinePreview()}>
              Open offline preview
            </button>
          </div>
        )}
      </section>
    </div>
  );
}
