// The friends and chat endpoints of the web API. Every call is signed with the caller's token,
// and every id from an answer is URL-encoded before it enters a path.
import { answerAs, isId, isNumber, isText, listOf, record, type Checked } from "../api/answer-shape";
import { bearer, type WebApiClient } from "../api/web-api-client";

export type Id = string | number;

const isRequest = record({ id: isId, user: record({ username: isText, displayName: isText }) });
const isFriend = record({ id: isId, displayName: isText, presence: isText, unreadCount: isNumber });
const isOverview = record({ incoming: listOf(isRequest), outgoing: listOf(isRequest), friends: listOf(isFriend) });
const isMessage = record({ id: isId, senderId: isId, body: isText });

export type FriendRequest = Checked<typeof isRequest>;
export type FriendEntry = Checked<typeof isFriend>;
export type FriendsOverview = Checked<typeof isOverview>;
export type ChatMessage = Checked<typeof isMessage>;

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
    overview: async (token) => answerAs(await api.get("/api/friends", { headers: bearer(token) }), isOverview),
    request: async (token, username) => {
      await api.post("/api/friends/requests", { username }, bearer(token));
    },
    respond: async (token, requestId, accept) => {
      await api.post(`/api/friends/requests/${segment(requestId)}/${accept ? "accept" : "decline"}`, {}, bearer(token));
    },
    messages: async (token, friendId) => {
      const data = await api.get(`/api/friends/${segment(friendId)}/messages?limit=${MESSAGE_LIMIT}`, {
        headers: bearer(token),
      });
      return answerAs(data, record({ messages: listOf(isMessage) })).messages;
    },
    send: async (token, friendId, body) => {
      const data = await api.post(`/api/friends/${segment(friendId)}/messages`, { body }, bearer(token));
      return answerAs(data, record({ message: isMessage })).message;
    },
  };
}
