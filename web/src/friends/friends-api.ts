// The friends and chat endpoints of the web API. Every call is signed with the caller's token,
// and every id from an answer is URL-encoded before it enters a path.
import { bearer, type WebApiClient } from "../api/web-api-client";

export type Id = string | number;

export interface FriendRequest {
  id: Id;
  user: { username: string; displayName: string };
}

export interface FriendEntry {
  id: Id;
  displayName: string;
  presence: string;
  unreadCount: number;
}

export interface FriendsOverview {
  incoming: FriendRequest[];
  outgoing: FriendRequest[];
  friends: FriendEntry[];
}

export interface ChatMessage {
  id: Id;
  senderId: Id;
  body: string;
}

export interface FriendsApi {
  overview(token: string): Promise<FriendsOverview>;
  request(token: string, username: string): Promise<void>;
  respond(token: string, requestId: Id, accept: boolean): Promise<void>;
  messages(token: string, friendId: Id): Promise<ChatMessage[]>;
  send(token: string, friendId: Id, body: string): Promise<ChatMessage>;
}

export const MESSAGE_LIMIT = 60;

const segment = (id: Id) => encodeURIComponent(String(id));

export function createFriendsApi(api: WebApiClient): FriendsApi {
  return {
    overview: (token) => api.get<FriendsOverview>("/api/friends", { headers: bearer(token) }),
    request: async (token, username) => {
      await api.post("/api/friends/requests", { username }, bearer(token));
    },
    respond: async (token, requestId, accept) => {
      await api.post(`/api/friends/requests/${segment(requestId)}/${accept ? "accept" : "decline"}`, {}, bearer(token));
    },
    messages: async (token, friendId) => {
      const data = await api.get<{ messages: ChatMessage[] }>(
        `/api/friends/${segment(friendId)}/messages?limit=${MESSAGE_LIMIT}`,
        { headers: bearer(token) },
      );
      return data.messages;
    },
    send: async (token, friendId, body) => {
      const data = await api.post<{ message: ChatMessage }>(
        `/api/friends/${segment(friendId)}/messages`,
        { body },
        bearer(token),
      );
      return data.message;
    },
  };
}
