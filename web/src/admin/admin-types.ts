// The administration records as the web API answers them, and the three forms with their
// defaults, sent as the bodies of the create calls exactly as typed.
import { each, isId, isNumber, isText, listOf, record, type Check, type Checked } from "../api/answer-shape";

// The five statistics, each checked on its own, and the content lists.
const isOverview = record({
  ...each(
    [
      "online",
      "peakToday",
      "inGame",
      "inLauncher",
      "downloading",
      "away",
      "totalAccounts",
      "newUsersToday",
      "downloadsToday",
    ],
    isNumber,
  ),
  apiHealth: isText,
});
// successRate is in percent.
const isUsers = record(
  each(["dau", "wau", "mau", "registrationsToday", "registrationsWeek", "registrationsMonth"], isNumber),
);
const isDownloads = record(each(["started", "completed", "failed", "successRate"], isNumber));
const isShare = record({ version: isText, percentage: isNumber });

const statShapes = {
  overview: isOverview,
  users: isUsers,
  downloads: isDownloads,
  errors: listOf(record({ error_code: isText, total: isNumber })),
  versions: record({ launcherVersions: listOf(isShare), gameVersions: listOf(isShare) }),
};
export type StatName = keyof typeof statShapes;
export type AdminDashboard = { [Name in StatName]: Checked<(typeof statShapes)[Name]> };
// Typed per name, so that the check of one statistic gives that statistic's type.
export const STAT_SHAPES: { [Name in StatName]: Check<AdminDashboard[Name]> } = statShapes;
export type AdminOverview = AdminDashboard["overview"];
export type AdminUsers = AdminDashboard["users"];
export type AdminDownloads = AdminDashboard["downloads"];
export type AdminErrorCount = AdminDashboard["errors"][number];
export type AdminVersions = AdminDashboard["versions"];
export type VersionShare = AdminVersions["launcherVersions"][number];

export type EntryId = number | string;

const isRelease = record({ id: isId, version: isText, download_url: isText, status: isText });
export const isContent = record({
  news: listOf(record({ id: isId, title: isText, slug: isText, category: isText, status: isText })),
  gameReleases: listOf(isRelease),
  launcherReleases: listOf(isRelease),
});
export type AdminContent = Checked<typeof isContent>;
export type NewsEntry = AdminContent["news"][number];
export type ReleaseEntry = AdminContent["gameReleases"][number];

// The kind word of each list in the publish paths, also the publish center's tab.
export type ContentKind = "news" | "game" | "launcher";

export interface NewsForm {
  title: string;
  slug: string;
  category: string;
  shortDescription: string;
  content: string;
  imageUrl: string;
  featured: boolean;
  publish: boolean;
}

export interface GameReleaseForm {
  version: string;
  downloadUrl: string;
  archiveSize: number;
  sha256: string;
  executablePath: string;
  publish: boolean;
}

export interface LauncherReleaseForm {
  version: string;
  channel: string;
  architecture: string;
  downloadUrl: string;
  signature: string;
  releaseNotes: string;
  publish: boolean;
}

export interface AdminForms {
  news: NewsForm;
  game: GameReleaseForm;
  launcher: LauncherReleaseForm;
}

export function defaultForms(): AdminForms {
  return {
    news: {
      title: "",
      slug: "",
      category: "PATCH_NOTES",
      shortDescription: "",
      content: "",
      imageUrl: "",
      featured: false,
      publish: false,
    },
    game: { version: "", downloadUrl: "", archiveSize: 0, sha256: "", executablePath: "Veldrin.exe", publish: false },
    launcher: {
      version: "",
      channel: "stable",
      architecture: "x86_64",
      downloadUrl: "",
      signature: "",
      releaseNotes: "",
      publish: false,
    },
  };
}
