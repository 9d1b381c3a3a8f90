// The administration calls of the web API, each signed with the caller's access token.
import { bearer, type WebApiClient } from "../api/web-api-client";
import type {
  AdminContent,
  AdminDashboard,
  ContentKind,
  EntryId,
  GameReleaseForm,
  LauncherReleaseForm,
  NewsForm,
} from "./admin-types";

export interface AdminApi {
  // The five statistics at once; one failure fails the whole.
  dashboard(token: string): Promise<AdminDashboard>;
  content(token: string): Promise<AdminContent>;
  createNews(token: string, form: NewsForm): Promise<void>;
  createGameRelease(token: string, form: GameReleaseForm): Promise<void>;
  createLauncherRelease(token: string, form: LauncherReleaseForm): Promise<void>;
  setPublished(token: string, kind: ContentKind, id: EntryId, publish: boolean): Promise<void>;
}

export function createAdminApi(api: WebApiClient): AdminApi {
  const stat = <T>(token: string, name: string) => api.get<T>(`/api/admin/stats/${name}`, { headers: bearer(token) });
  const send = async (token: string, path: string, body: unknown) => {
    await api.post(path, body, bearer(token));
  };
  return {
    dashboard: async (token) => {
      const [overview, users, downloads, errors, versions] = await Promise.all([
        stat<AdminDashboard["overview"]>(token, "overview"),
        stat<AdminDashboard["users"]>(token, "users"),
        stat<AdminDashboard["downloads"]>(token, "downloads"),
        stat<AdminDashboard["errors"]>(token, "errors"),
        stat<AdminDashboard["versions"]>(token, "versions"),
      ]);
      return { overview, users, downloads, errors, versions };
    },
    content: (token) => api.get<AdminContent>("/api/admin/content", { headers: bearer(token) }),
    createNews: (token, form) => send(token, "/api/admin/content/news", form),
    createGameRelease: (token, form) => send(token, "/api/admin/content/game-releases", form),
    createLauncherRelease: (token, form) => send(token, "/api/admin/content/launcher-releases", form),
    setPublished: (token, kind, id, publish) =>
      send(
        token,
        `/api/admin/content/${kind}/${encodeURIComponent(String(id))}/${publish ? "publish" : "unpublish"}`,
        {},
      ),
  };
}
