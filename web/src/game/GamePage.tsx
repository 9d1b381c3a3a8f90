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
  folderMissing,
  healthText,
  isRunning,
  locationText,
  percentage,
  progressFigures,
  shownState,
  spaceText,
  stateLabel,
  statusText,
} from "./game-rules";
import { shallowEqual, useStore } from "../stores/use-store";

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

type GameStore = ReturnType<typeof useServices>["game"];

// What the action buttons read; the page draws them again only when one of these changes.
function Actions({ store }: { store: GameStore }) {
  const view = useStore(
    store,
    (state) => ({
      shown: shownState(state.progress, state.installation),
      loading: state.loading,
      launching: state.launching,
      validating: state.validating,
      unhealthy: state.health !== null && state.health.state !== "HEALTHY",
      folderMissing: folderMissing(state.health),
      noBuild: state.game === null,
      repairRefused: state.repairRefused,
    }),
    shallowEqual,
  );
  const state = store.getState();
  const cancel = (
    <Button kind="secondary" icon={X} onClick={state.cancel}>
      Cancel
    </Button>
  );
  const noBuild = view.noBuild;
  // A refused repair leaves a fresh install as the way out; the new install's record replaces
  // the old one.
  const installInstead = view.repairRefused && (
    <Button kind="secondary" wide icon={Download} disabled={noBuild} onClick={state.chooseAndInstall}>
      Choose location &amp; install
    </Button>
  );
  switch (actionCase(view.shown, view.loading, view.folderMissing)) {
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
            busy={view.launching}
            disabled={view.launching || view.unhealthy}
            onClick={state.launch}
          >
            {view.launching ? "Starting Veldrin…" : "Play Veldrin"}
          </Button>
          <div class="game-action-row">
            <Button
              kind="secondary"
              icon={ShieldCheck}
              busy={view.validating}
              disabled={view.validating}
              onClick={state.validate}
            >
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

// The state, its sentence and the progress bar: the only part a progress report redraws, and
// only with the text it shows.
function Status({ store }: { store: GameStore }) {
  const view = useStore(
    store,
    (state) => {
      const shown = shownState(state.progress, state.installation);
      const progress = state.progress;
      const bar = isRunning(shown) && progress !== null ? progressFigures(progress) : null;
      return {
        label: stateLabel(shown, state.health),
        text: statusText(state, shown),
        line: bar?.line ?? null,
        sizes: bar?.sizes ?? null,
        percent: progress === null ? 0 : (percentage(progress.bytesDownloaded, progress.totalBytes) ?? 0),
      };
    },
    shallowEqual,
  );
  return (
    <div class="game-status">
      <p class="eyebrow">Installation status</p>
      <h2 class="game-state-label">{view.label}</h2>
      <p class="game-status-text">{view.text}</p>
      {view.line !== null && (
        <div class="game-progress">
          <div class="game-progress-line">
            <span>{view.line}</span>
            <span>{view.sizes}</span>
          </div>
          <div class="game-track">
            <div class="game-fill" style={{ width: `${view.percent}%` }} />
          </div>
        </div>
      )}
    </div>
  );
}

function Details({ store }: { store: GameStore }) {
  const view = useStore(
    store,
    (state) => {
      const shown = shownState(state.progress, state.installation);
      return {
        build: state.game !== null ? `Build ${state.game.version}` : "Build information unavailable",
        path: locationText(state, shown),
        space: spaceText(state),
        health: healthText(state, shown),
        error: state.error,
      };
    },
    shallowEqual,
  );
  return (
    <>
      <div class="game-build">
        <div class="brand-tile game-tile">
          <Gamepad2 size={22} />
        </div>
        <div>
          <div class="game-build-name">Veldrin</div>
          <div class="game-build-version">{view.build}</div>
        </div>
      </div>
      <InfoRow icon={FolderOpen} label="Installation location" value={view.path} />
      <InfoRow icon={HardDrive} label="Required / available space" value={view.space} />
      <InfoRow icon={ShieldCheck} label="Health check" value={view.health} />
      {view.error !== null && (
        <div class="alert-box" role="alert">
          {view.error}
        </div>
      )}
    </>
  );
}

export function GamePage() {
  const { game } = useServices();
  const shown = useStore(game, (state) => shownState(state.progress, state.installation));
  useEffect(() => {
    void game.getState().initialize();
  }, [game]);

  return (
    <div class="game-page" data-shown-state={shown}>
      <p class="eyebrow">Game library</p>
      <h1 class="page-title">Veldrin</h1>
      <section class="glass game-card">
        <Status store={game} />
        <div class="game-actions">
          <Details store={game} />
          <div class="game-actions-bottom">
            <Actions store={game} />
          </div>
        </div>
      </section>
    </div>
  );
}
