import type { ComponentChildren } from "preact";
import { Download, Gamepad2, LoaderCircle, TriangleAlert, UserPlus, Users } from "lucide-preact";
import type { LucideIcon } from "lucide-preact";
import { barWidth, grouped } from "./admin-rules";
import type { AdminDashboard, VersionShare } from "./admin-types";

function StatCard(props: { icon: LucideIcon; label: string; value: number; detail: string }) {
  const Icon = props.icon;
  return (
    <div class="cc-stat">
      <div class="cc-stat-head">
        <span class="cc-label">{props.label}</span>
        <Icon size={16} aria-hidden="true" />
      </div>
      <div class="cc-stat-value">{grouped(props.value)}</div>
      <div class="cc-stat-detail">{props.detail}</div>
    </div>
  );
}

function Tile({ label, value }: { label: string; value: number }) {
  return (
    <div class="cc-tile">
      <div class="cc-label">{label}</div>
      <div class="cc-tile-value">{grouped(value)}</div>
    </div>
  );
}

function Panel({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="cc-panel cc-stats-panel">
      <h2 class="cc-panel-title">{title}</h2>
      {children}
    </section>
  );
}

function Bar({ percent }: { percent: number }) {
  return (
    <div class="cc-bar">
      <div class="cc-bar-fill" style={{ width: barWidth(percent) }} />
    </div>
  );
}

function Adoption({ title, shares, empty }: { title: string; shares: VersionShare[]; empty: string }) {
  return (
    <Panel title={title}>
      {shares.length === 0 ? (
        <p class="cc-empty-line">{empty}</p>
      ) : (
        <div class="cc-rows">
          {shares.map((share) => (
            <div key={share.version} class="cc-version-row">
              <div class="cc-row-line">
                <span>{share.version}</span>
                <span>{share.percentage}%</span>
              </div>
              <Bar percent={share.percentage} />
            </div>
          ))}
        </div>
      )}
    </Panel>
  );
}

function Figures({ data }: { data: AdminDashboard }) {
  const { overview, users, downloads, errors, versions } = data;
  return (
    <div class="cc-grid">
      <Panel title="Live overview">
        <div class="cc-tiles cc-tiles-4">
          <Tile label="In launcher" value={overview.inLauncher} />
          <Tile label="In game" value={overview.inGame} />
          <Tile label="Downloading" value={overview.downloading} />
          <Tile label="Away" value={overview.away} />
        </div>
        <div class="cc-health">
          <span>Server/API health</span>
          <span class="cc-health-value">
            <span class="cc-health-dot" aria-hidden="true" />
            {String(overview.apiHealth).toUpperCase()}
          </span>
        </div>
      </Panel>
      <Panel title="Player activity">
        <div class="cc-tiles cc-tiles-3">
          <Tile label="DAU" value={users.dau} />
          <Tile label="WAU" value={users.wau} />
          <Tile label="MAU" value={users.mau} />
        </div>
        <p class="cc-registrations">
          {`Registrations: ${grouped(users.registrationsToday)} today · ${grouped(users.registrationsWeek)} this week · ${grouped(users.registrationsMonth)} this month`}
        </p>
      </Panel>
      <Adoption
        title="Launcher version adoption"
        shares={versions.launcherVersions}
        empty="No launcher installations recorded yet."
      />
      <Adoption
        title="Game version adoption"
        shares={versions.gameVersions}
        empty="No active game versions recorded yet."
      />
      <Panel title="Downloads (30 days)">
        <div class="cc-tiles cc-tiles-3">
          <Tile label="Started" value={downloads.started} />
          <Tile label="Completed" value={downloads.completed} />
          <Tile label="Failed" value={downloads.failed} />
        </div>
        <Bar percent={downloads.successRate} />
        <p class="cc-success-rate">{`${downloads.successRate}% successful`}</p>
      </Panel>
      <Panel title="Top errors (30 days)">
        {errors.length === 0 ? (
          <p class="cc-empty-line">No operational errors recorded.</p>
        ) : (
          <div class="cc-rows">
            {errors.map((error) => (
              <div key={error.error_code} class="cc-row-line cc-error-row">
                <code>{error.error_code}</code>
                <span>{grouped(error.total)}</span>
              </div>
            ))}
          </div>
        )}
      </Panel>
    </div>
  );
}

export function StatisticsView(props: {
  data: AdminDashboard | null;
  loading: boolean;
  error: string | null;
  retry: () => void;
}) {
  const { data, error } = props;
  if (data === null && error !== null && !props.loading) {
    return (
      <section class="cc-panel cc-state-panel" role="alert">
        <TriangleAlert size={28} class="cc-warning" aria-hidden="true" />
        <h2 class="cc-panel-title">Control Center unavailable</h2>
        <p class="cc-state-text">{error}</p>
        <button type="button" class="action-primary" onClick={props.retry}>
          Try again
        </button>
      </section>
    );
  }
  if (data === null) {
    return (
      <section class="cc-panel cc-state-panel">
        <LoaderCircle size={28} class="spin" aria-hidden="true" />
        <p class="cc-state-text">Loading protected statistics…</p>
      </section>
    );
  }
  const { overview, downloads } = data;
  return (
    <div class="cc-statistics">
      <div class="cc-cards">
        <StatCard icon={Users} label="Online now" value={overview.online} detail={`${overview.peakToday} peak today`} />
        <StatCard
          icon={Gamepad2}
          label="Players in game"
          value={overview.inGame}
          detail={`${overview.inLauncher} in launcher`}
        />
        <StatCard
          icon={UserPlus}
          label="Total accounts"
          value={overview.totalAccounts}
          detail={`${overview.newUsersToday} new today`}
        />
        <StatCard
          icon={Download}
          label="Downloads today"
          value={overview.downloadsToday}
          detail={`${downloads.successRate}% completed`}
        />
      </div>
      {error !== null && <p class="notice-box">{`${error} Showing the last successful snapshot.`}</p>}
      <Figures data={data} />
    </div>
  );
}
