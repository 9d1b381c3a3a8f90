// The administration records as the web API answers them, and the three forms with their
// defaults, sent as the bodies of the create calls exactly as typed.

export interface AdminOverview {
  online: number;
  peakToday: number;
  inGame: number;
  inLauncher: number;
  downloading: number;
  away: number;
  totalAccounts: number;
  newUsersToday: number;
  downloadsToday: number;
  apiHealth: string;
}

export interface AdminUsers {
  dau: number;
  wau: number;
  mau: number;
  registrationsToday: number;
  registrationsWeek: number;
  registrationsMonth: number;
}

export interface AdminDownloads {
  started: number;
  completed: number;
  failed: number;
  successRate: number; // in percent
}

export interface AdminErrorCount {
  error_code: string;
  total: number;
}

export interface VersionShare {
  version: string;
  percentage: number;
}

export interface AdminVersions {
  launcherVersions: VersionShare[];
  gameVersions: VersionShare[];
}

export interface AdminDashboard {
  overview: AdminOverview;
  users: AdminUsers;
  downloads: AdminDownloads;
  errors: AdminErrorCount[];
  versions: AdminVersions;
}

export type EntryId = number | string;

export interface NewsEntry {
  id: EntryId;
  title: string;
  slug: string;
  category: string;
  status: string;
}

export interface ReleaseEntry {
  id: EntryId;
  version: string;
  download_url: string;
  status: string;
}

export interface AdminContent {
  news: NewsEntry[];
  gameReleases: ReleaseEntry[];
  launcherReleases: ReleaseEntry[];
}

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
