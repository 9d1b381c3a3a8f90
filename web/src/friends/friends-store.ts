// The signed-in user's friends overview and one open conversation. Every operation that calls
// the web API takes the access token first. When the token goes away the store returns to its
// initial state, and answers to calls made before that are dropped, so nothing of one user's
// friends or messages is shown to the next.
import { messageOf } from "../api/api-error";
import type { AnalyticsTracker } from "../analytics/analytics-tracker";
import { createPageStore, type PageStore } from "../stores/page-store";
import type { ChatMessage, FriendEntry, FriendsApi, FriendsOverview, Id } from "./friends-api";

export type { ChatMessage, FriendEntry, FriendRequest, FriendsOverview } from "./friends-api";

export interface FriendsState {
  overview: FriendsOverview | null;
  selectedFriend: FriendEntry | null;
  messages: ChatMessage[];
  loading: boolean;
  sending: boolean;
  error: string | null;
  load(token: string): Promise<void>;
  request(token: string, username: string): Promise<boolean>;
  respond(token: string, requestId: Id, accept: boolean): Promise<void>;
  openConversation(friend: FriendEntry): void;
  closeConversation(): void;
  loadMessages(token: string): Promise<void>;
  send(token: string, text: string): Promise<boolean>;
}

export const UNABLE_TO_LOAD_FRIENDS = "Unable to load friends.";
export const UNABLE_TO_SEND_REQUEST = "Unable to send request.";
export const UNABLE_TO_UPDATE_REQUEST = "Unable to update request.";
export const UNABLE_TO_LOAD_MESSAGES = "Unable to load messages.";
export const UNABLE_TO_SEND_MESSAGE = "Unable to send message.";

export interface FriendsStoreDeps {
  api: FriendsApi;
  tracker: Pick<AnalyticsTracker, "track">;
  session: PageStore<{ accessToken: string | null }>;
}

const EMPTY = {
  overview: null,
  selectedFriend: null,
  messages: [],
  loading: false,
  sending: false,
  error: null,
} satisfies Partial<FriendsState>;

export function createFriendsStore({ api, tracker, session }: FriendsStoreDeps): PageStore<FriendsState> {
  // Counts sign-outs; an answer that comes back in a later generation belongs to no one.
  let generation = 0;

  const store = createPageStore<FriendsState>((update, read) => {
    // Runs the call; its answer (or failure text) is applied only while `current` holds and
    // no sign-out came in between.
    async function attempt<T>(
      call: () => Promise<T>,
      fallback: string,
      apply: (answer: T) => void,
      failed: Partial<FriendsState> = {},
      current = () => true,
    ) {
      const started = generation;
      const valid = () => started === generation && current();
      try {
        const answer = await call();
        if (!valid()) return false;
        apply(answer);
        return true;
      } catch (error) {
        if (valid()) update({ ...failed, error: messageOf(error, fallback) });
        return false;
      }
    }

    const load = async (token: string) => {
      update({ loading: true, error: null });
      await attempt(
        () => api.overview(token),
        UNABLE_TO_LOAD_FRIENDS,
        (overview) => update({ overview, loading: false }),
        { loading: false },
      );
    };

    return {
      ...EMPTY,
      load,

      request: async (token, username) => {
        const sent = await attempt(
          () => api.request(token, username),
          UNABLE_TO_SEND_REQUEST,
          () => undefined,
        );
        if (!sent) return false;
        tracker.track("FRIEND_REQUEST_SENT");
        await load(token);
        return true;
      },

      respond: async (token, requestId, accept) => {
        const done = await attempt(
          () => api.respond(token, requestId, accept),
          UNABLE_TO_UPDATE_REQUEST,
          () => undefined,
        );
        if (!done) return;
        if (accept) tracker.track("FRIEND_REQUEST_ACCEPTED");
        await load(token);
      },

      openConversation: (friend) => update({ selectedFriend: { ...friend }, messages: [], error: null }),
      closeConversation: () => update({ selectedFriend: null, messages: [] }),

      loadMessages: async (token) => {
        const friend = read().selectedFriend;
        if (friend === null) return;
        // An answer for a conversation that has since closed or changed is not shown.
        await attempt(
          () => api.messages(token, friend.id),
          UNABLE_TO_LOAD_MESSAGES,
          (messages) => update({ messages }),
          {},
          () => read().selectedFriend === friend,
        );
      },

      send: async (token, text) => {
        const friend = read().selectedFriend;
        if (friend === null) return false;
        update({ sending: true });
        return attempt(
          () => api.send(token, friend.id, text),
          UNABLE_TO_SEND_MESSAGE,
          (message) => {
            const shown = read().selectedFriend === friend;
            update(shown ? { sending: false, messages: [...read().messages, message] } : { sending: false });
          },
          { sending: false },
        );
      },
    };
  });

  session.subscribe((now, before) => {
    if (before.accessToken !== null && now.accessToken === null) {
      generation += 1;
      store.setState(EMPTY);
    }
  });
  return store;
}

export function receivedRequestCount(state: FriendsState): number {
  return state.overview?.incoming.length ?? 0;
}
