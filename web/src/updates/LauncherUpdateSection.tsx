import { useEffect } from "preact/hooks";
import { Download, LoaderCircle, RefreshCw, ShieldCheck } from "lucide-preact";
import { useServices } from "../app/services";
import { LAUNCHER_VERSION } from "../build-constants";
import { percentage } from "../game/game-rules";
import { useStore } from "../stores/use-store";
import { useViewStore } from "../stores/use-view-store";
import { createLauncherUpdateStore } from "./launcher-update-store";

export function LauncherUpdateSection() {
  const { updates, tracker } = useServices();
  const model = useViewStore(() => createLauncherUpdateStore(updates, tracker, LAUNCHER_VERSION));
  const state = useStore(model, (current) => current);
  useEffect(() => {
    let ended = false;
    let stop: (() => void) | undefined;
    updates
      .onProgress(model.getState().receive)
      .then((unlisten) => {
        if (ended) unlisten?.();
        else stop = unlisten;
      })
      .catch(() => undefined);
    return () => {
      ended = true;
      stop?.();
    };
  }, [updates, model]);

  const { answer, progress, checking, installing, error } = state;
  const percent = progress === null ? null : percentage(progress.downloadedBytes, progress.totalBytes);
  return (
    <section class="glass update-section" data-testid="launcher-updates">
      <div class="update-head">
        <div class="settings-tile">
          <ShieldCheck size={18} aria-hidden="true" />
        </div>
        <div class="update-titles">
          <div class="update-title">Launcher updates</div>
          <div class="update-subtitle">Current version {state.currentVersion} · signed updates only</div>
        </div>
        <button
          type="button"
          class="action-secondary update-button"
          disabled={checking || installing}
          onClick={() => void model.getState().check()}
        >
          {checking ? (
            <LoaderCircle size={15} class="spin" aria-hidden="true" />
          ) : (
            <RefreshCw size={15} aria-hidden="true" />
          )}
          Check
        </button>
      </div>
      {answer?.state === "AVAILABLE" && !installing && (
        <div class="update-box">
          <div>
            <div class="update-available">Version {answer.availableVersion} is ready</div>
            <div class="update-note">
              The update is downloaded and signature-verified by the native updater before installation.
            </div>
          </div>
          <button type="button" class="action-primary update-button" onClick={() => void model.getState().install()}>
            <Download size={15} aria-hidden="true" />
            Install update
          </button>
        </div>
      )}
      {answer?.state === "CURRENT" && <p class="update-current">{answer.message}</p>}
      {installing && (
        <div class="update-progress">
          <div class="update-progress-line">
            <span>{progress?.message ?? "Preparing secure update…"}</span>
            <span>{percent === null ? "" : `${percent}%`}</span>
          </div>
          {percent !== null && (
            <div class="update-track">
              <div class="update-fill" style={{ width: `${percent}%` }} />
            </div>
          )}
        </div>
      )}
      {error !== null && (
        <div class="alert-box" role="alert">
          {error}
        </div>
      )}
    </section>
  );
}
