// The composition root: every store and service of the page, wired to its dependencies once.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import { createAdminApi, type AdminApi } from "../admin/admin-api";
import { createAccountApi, type AccountApi } from "../api/account-api";
import { createWebApiClient, type WebApiClient } from "../api/web-api-client";
import { API_BASE_SETTING, LAUNCHER_VERSION, PLATFORM } from "../build-constants";
import type { Bridge } from "../desktop/bridge";
import { createSecureSessionStorage } from "../desktop/secure-session-storage";
import { createWindowControls, type WindowControls } from "../desktop/window-controls";
import { createAnalyticsTracker, type AnalyticsTracker } from "../analytics/analytics-tracker";
import type { RandomBytes } from "../analytics/uuid";
import { createFriendsApi } from "../friends/friends-api";
import { createFriendsStore, type FriendsState } from "../friends/friends-store";
import {
  browserNotifications,
  createWindowsNotifications,
  type WindowsNotifications,
} from "../friends/windows-notifications";
import { createGameService, type GameService } from "../game/game-service";
import { createGameStore, type GameState } from "../game/game-store";
import { createNavigationStore, type NavigationState } from "../navigation/navigation-store";
import { createNewsApi, type NewsApi } from "../news/news-api";
import { createSessionStore, type SessionState } from "../session/session-store";
import { createStartupStore, type StartupState } from "../startup/startup-store";
import type { PageStore } from "../stores/page-store";
import type { Timers } from "../timers";
import { createLauncherUpdateService, type LauncherUpdateService } from "../updates/launcher-update-service";

export interface Services {
  api: WebApiClient;
  account: AccountApi;
  bridge: Bridge;
  timers: Timers;
  windowControls: WindowControls;
  gameService: GameService;
  updates: LauncherUpdateService;
  tracker: AnalyticsTracker;
  admin: AdminApi;
  windowsNotifications: WindowsNotifications;
  news: NewsApi;
  game: PageStore<GameState>;
  session: PageStore<SessionState>;
  navigation: PageStore<NavigationState>;
  friends: PageStore<FriendsState>;
  startup: PageStore<StartupState>;
}

export interface ServiceDeps {
  apiBase: string;
  fetch: typeof fetch;
  bridge: Bridge;
  timers: Timers;
  storage: Pick<Storage, "getItem" | "setItem">;
  random: RandomBytes;
}

export const NOT_CONFIGURED_ERROR = `The web API is not configured for this build. Set ${API_BASE_SETTING} to the Veldrin web API's address before signing in.`;

export function createServices({ apiBase, fetch, bridge, timers, storage, random }: ServiceDeps): Services {
  const api = createWebApiClient({ baseUrl: apiBase, fetch });
  const account = createAccountApi(api, { launcherVersion: LAUNCHER_VERSION, platform: PLATFORM });
  const gameService = createGameService(bridge, api);
  const tracker = createAnalyticsTracker({
    api,
    storage,
    timers,
    random,
    launcherVersion: LAUNCHER_VERSION,
    platform: PLATFORM,
  });
  const session = createSessionStore({
    api: account,
    storage: createSecureSessionStorage(bridge),
    configured: api.configured,
    notConfiguredError: NOT_CONFIGURED_ERROR,
    timers,
    beforeSignOut: () => tracker.stop(),
  });
  const startup = createStartupStore(
    {
      configured: api.configured,
      health: () => account.health(),
      initializeSession: () => session.getState().initialize(),
      queryInstallation: () => gameService.detectInstallation(),
      latestNews: () => api.get("/api/news?limit=1"),
    },
    timers,
  );
  const friends = createFriendsStore({ api: createFriendsApi(api), tracker, session });
  const navigation = createNavigationStore();
  // The next account starts where a new page would: on the dashboard, with no panel open.
  session.subscribe((state, previous) => {
    if (previous.status === "authenticated" && state.status !== "authenticated") {
      navigation.getState().setPage("dashboard");
    }
  });
  return {
    api,
    account,
    bridge,
    timers,
    windowControls: createWindowControls(bridge),
    gameService,
    updates: createLauncherUpdateService(bridge),
    tracker,
    admin: createAdminApi(api),
    windowsNotifications: createWindowsNotifications({ bridge, storage, notifications: browserNotifications }),
    news: createNewsApi(api),
    game: createGameStore({ service: gameService, tracker, apiConfigured: api.configured, timers }),
    session,
    navigation,
    friends,
    startup,
  };
}

export const ServicesContext = createContext<Services | null>(null);

export function useServices(): Services {
  const services = useContext(ServicesContext);
  if (services === null) throw new Error("The page's services are not provided.");
  return services;
}
