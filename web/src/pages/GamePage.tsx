import "./game.css";
import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import type { LucideIcon } from "lucide-preact";
import {
  Download,
  FolderOpen,
  Gamepad2,
  HardDrive,
  LoaderCircle,
  Pause,
  Play,
  ShieldCheck,
  Wrench,
  X,
} from "lucide-preact";
import { useServices } from "../app/services";
import {
  actionCase,
  formatSize,
  healthText,
  isRunning,
  percentage,
  shownState,
  spaceText,
  stateLabel,
  statusText,
} from "../game/game-rules";
import type { GameState } from "../game/game-store";
import { useStore } from "../stores/use-store";

function InfoRow({ icon: Icon, label, value }: { icon: LucideIcon; label: string; value: string }) {
  return (
    <div class="game-info-row">
      <Icon size={16} aria-hidden="true" />
      <div class="game-info-text">
        <div class="game-info-label">{label}</div>
        <div class="game-info-value" title={value}>
          {value}
        </div>
      </div>
    </div>
  );
}

function Button(props: {
  kind: "primary" | "secondary";
  wide?: boolean;
  icon: LucideIcon;
  busy?: boolean;
  disabled?: boolean;
  onClick: () => void;
  children: ComponentChildren;
}) {
  const Icon = props.busy ? LoaderCircle : props.icon;
  const classes = [`action-${props.kind}`, props.wide ? "game-wide" : "game-small"].join(" ");
  return (
    <button type="button" class={classes} disabled={props.disabled} onClick={props.onClick}>
      <Icon size={16} class={props.busy ? "spin" : undefined} aria-hidden="true" />
      {props.children}
    </button>
  );
}

function Actions({ state, shown }: { state: GameState; shown: string }) {
  const cancel = (
    <Button kind="secondary" icon={X} onClick={state.cancel}>
      Cancel
    </Button>
  );
  const noBuild = state.game === null;
  // A refused repair leaves a fresh install as the way out; the new install's record replaces
  // the old one.
  const installInstead = state.repairRefused && (
    <Button kind="secondary" wide icon={Download} disabled={noBuild} onClick={state.chooseAndInstall}>
      Choose location &amp; install
    </Button>
  );
  switch (actionCase(shown, state.loading)) {
    case "loading":
      return (
        <p class="game-note">
          <LoaderCircle size={16} class="spin" aria-hidden="true" /> Checking installation…
        </p>
      );
    case "pause":
      return (
        <div class="game-action-row game-action-spread">
          <Button kind="secondary" icon={Pause} onClick={state.pause}>
            Pause
          </Button>
          {cancel}
        </div>
      );
    case "resume":
      return (
        <div class="game-action-row game-action-spread">
          <Button kind="primary" icon={Play} onClick={state.resume}>
            Resume
          </Button>
          {cancel}
        </div>
      );
    case "finishing":
      return (
        <div class="game-action-row game-action-spread">
          <p class="game-note">Finishing secure installation…</p>
          {cancel}
        </div>
      );
    case "play":
      return (
        <div class="game-actions-stack">
          <Button
            kind="primary"
            wide
            icon={Play}
            busy={state.launching}
            disabled={state.launching || state.health?.state === "REPAIR_REQUIRED"}
            onClick={state.launch}
          >
            {state.launching ? "Starting Veldrin…" : "Play Veldrin"}
          </Button>
          <div class="game-action-row">
            <Button kind="secondary" icon={ShieldCheck} busy={state.validating} disabled={state.validating} onClick={state.validate}>
              Verify
            </Button>
            <Button kind="secondary" icon={Wrench} disabled={noBuild} onClick={state.repair}>
              Repair
            </Button>
          </div>
          {installInstead}
        </div>
      );
    case "running":
      return <div class="game-running">Veldrin is running</div>;
    case "repair":
      return (
        <div class="game-actions-stack">
          <Button kind="primary" wide icon={Wrench} disabled={noBuild} onClick={state.repair}>
            Repair Veldrin
          </Button>
          {installInstead}
        </div>
      );
    case "install":
      return (
        <Button kind="primary" wide icon={Download} disabled={noBuild} onClick={state.chooseAndInstall}>
          Choose location &amp; install
        </Button>
      );
  }
}

export function GamePage() {
  const { game } = useServices();
  const state = useStore(game, (current) => current);
  useEffect(() => {
    void game.getState().initialize();
  }, [game]);
  const shown = shownState(state.progress, state.installation);
  const progress = state.progress;
  const percent = progress === null ? 0 : (percentage(progress.bytesDownloaded, progress.totalBytes) ?? 0);

  return (
    <div class="game-page" data-shown-state={shown}>
      <p class="eyebrow">Game library</p>
      <h1 class="page-title">Veldrin</h1>
      <section class="glass game-card">
        <div class="game-status">
          <p class="eyebrow">Installation status</p>
          <h2 class="game-state-label">{stateLabel(shown)}</h2>
          <p class="game-status-text">{statusText(state, shown)}</p>
          {isRunning(shown) && progress !== null && (
            <div class="game-progress">
              <div class="game-progress-line">
                <span>{progress.state === "DOWNLOADING" ? `${percent}% downloaded` : stateLabel(shown)}</span>
                {progress.state === "DOWNLOADING" && (
                  <span>
                    {formatSize(progress.bytesDownloaded)} / {formatSize(progress.totalBytes)}
                  </span>
                )}
              </div>
              <div class="game-track">
                <div class="game-fill" style={{ width: `${percent}%` }} />
              </div>
            </div>
          )}
        </div>
        <div class="game-actions">
          <div class="game-build">
            <div class="brand-tile game-tile">
              <Gamepad2 size={22} />
            </div>
            <div>
              <div class="game-build-name">Veldrin</div>
              <div class="game-build-version">
                {state.game !== null ? `Build ${state.game.version}` : "Build information unavailable"}
              </div>
            </div>
          </div>
          <InfoRow
            icon={FolderOpen}
            label="Installation location"
            value={state.installation?.installPath ?? "Choose a folder when installing"}
          />
          <InfoRow icon={HardDrive} label="Required / available space" value={spaceText(state)} />
          <InfoRow icon={ShieldCheck} label="Health check" value={healthText(state)} />
          {state.error !== null && (
            <div class="alert-box" role="alert">
              {state.error}
            </div>
          )}
          <div class="game-actions-bottom">
            <Actions state={state} shown={shown} />
          </div>
        </div>
      </section>
    </div>
  );
}
