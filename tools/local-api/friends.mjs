// Friends and chat: the overview, friend requests by exact username, and messages between
// friends. Reading a conversation marks the friend's messages to the reader as read.
import { HttpError, isNonBlankText } from "./http.mjs";

export const FRIENDS_MESSAGES = {
  usernameRequired: "Enter the exact username of the player to add.",
  playerNotFound: "No player has this username.",
  selfRequest: "You cannot send a friend request to yourself.",
  alreadyFriends: "You are already friends with this player.",
  alreadyRequested: "You have already sent this player a friend request.",
  alreadyReceived: "This player has already sent you a friend request.",
  requestNotFound: "This friend request does not exist.",
  notFriend: "This player is not on your friends list.",
  bodyRequired: "Write a message before sending.",
  bodyTooLong: "A message holds at most 1,000 characters.",
  limitInvalid: "The limit must be a whole number from 1 to 100.",
  control: 'Give {"from", "to", "body"}: the usernames of two friends and the message text.',
};

const MAX_BODY = 1000;
const DEFAULT_LIMIT = 60;
const MAX_LIMIT = 100;

// Everyone who can be a friend: the accounts and the seeded players.
function players(state) {
  return [...state.accounts.map((account) => account.user), ...state.friends.people];
}

const playerById = (state, id) => players(state).find((player) => player.id === id) ?? null;
const playerByName = (state, username) => players(state).find((player) => player.username === username) ?? null;

// An account is as present as its last heartbeat says while it holds a session.
function presenceOf(state, player) {
  if (player.presence !== undefined) return player.presence;
  const signedIn = [...state.sessions.values()].some((session) => session.account.user.id === player.id);
  if (!signedIn) return "OFFLINE";
  const beat = state.analytics.heartbeats.findLast((entry) => entry.userId === player.id);
  return beat?.body.status ?? "ONLINE";
}

const friendIdsOf = (state, userId) =>
  state.friends.friendships.flatMap(([a, b]) => (a === userId ? [b] : b === userId ? [a] : []));

const areFriends = (state, a, b) => friendIdsOf(state, a).includes(b);

const requestUser = (player) => ({ id: player.id, username: player.username, displayName: player.displayName });

function overview({ state, session }) {
  const me = session.account.user.id;
  const { requests, messages } = state.friends;
  const incoming = requests
    .filter((request) => request.toId === me)
    .map((request) => ({ id: request.id, user: requestUser(playerById(state, request.fromId)) }));
  const outgoing = requests
    .filter((request) => request.fromId === me)
    .map((request) => ({ id: request.id, user: requestUser(playerById(state, request.toId)) }));
  const friends = friendIdsOf(state, me).map((id) => {
    const friend = playerById(state, id);
    return {
      id,
      displayName: friend.displayName,
      presence: presenceOf(state, friend),
      unreadCount: messages.filter((m) => m.senderId === id && m.recipientId === me && !m.read).length,
    };
  });
  return { data: { incoming, outgoing, friends } };
}

function sendRequest({ state, body, session }) {
  const me = session.account.user.id;
  if (!isNonBlankText(body.username)) throw new HttpError(400, FRIENDS_MESSAGES.usernameRequired);
  // Exact as sent: the page trims, the service does not.
  const other = playerByName(state, body.username);
  if (!other) throw new HttpError(404, FRIENDS_MESSAGES.playerNotFound);
  if (other.id === me) throw new HttpError(400, FRIENDS_MESSAGES.selfRequest);
  if (areFriends(state, me, other.id)) throw new HttpError(409, FRIENDS_MESSAGES.alreadyFriends);
  const pending = (from, to) => state.friends.requests.some((r) => r.fromId === from && r.toId === to);
  if (pending(me, other.id)) throw new HttpError(409, FRIENDS_MESSAGES.alreadyRequested);
  if (pending(other.id, me)) throw new HttpError(409, FRIENDS_MESSAGES.alreadyReceived);
  const request = { id: `request-${state.friends.nextRequestNumber++}`, fromId: me, toId: other.id };
  state.friends.requests.push(request);
  return { status: 201, data: { request: { id: request.id, user: requestUser(other) } } };
}

// Only the receiver answers a request; to anyone else it does not exist.
function respond(accept) {
  return ({ state, session, params }) => {
    const { requests } = state.friends;
    const index = requests.findIndex((r) => r.id === params.requestId && r.toId === session.account.user.id);
    if (index < 0) throw new HttpError(404, FRIENDS_MESSAGES.requestNotFound);
    const [request] = requests.splice(index, 1);
    if (accept) state.friends.friendships.push([request.toId, request.fromId]);
    return { data: null };
  };
}

function parseLimit(raw) {
  if (raw === null) return DEFAULT_LIMIT;
  const limit = /^\d{1,3}$/.test(raw) ? Number(raw) : NaN;
  if (!(limit >= 1 && limit <= MAX_LIMIT)) throw new HttpError(400, FRIENDS_MESSAGES.limitInvalid);
  return limit;
}

function friendOf(state, session, friendId) {
  if (!areFriends(state, session.account.user.id, friendId)) throw new HttpError(404, FRIENDS_MESSAGES.notFriend);
  return friendId;
}

const publicMessage = ({ id, senderId, body, createdAt }) => ({ id, senderId, body, createdAt });

// The latest messages of the conversation, oldest first.
function listMessages({ state, session, params, query }) {
  const limit = parseLimit(query.get("limit"));
  const me = session.account.user.id;
  const friend = friendOf(state, session, params.friendId);
  const between = state.friends.messages.filter(
    (m) => (m.senderId === me && m.recipientId === friend) || (m.senderId === friend && m.recipientId === me),
  );
  for (const message of between) if (message.recipientId === me) message.read = true;
  return { data: { messages: between.slice(-limit).map(publicMessage) } };
}

function addMessage(state, senderId, recipientId, body) {
  const message = {
    id: `message-${state.friends.nextMessageNumber++}`,
    senderId,
    recipientId,
    body,
    createdAt: new Date(state.now()).toISOString(),
    read: false,
  };
  state.friends.messages.push(message);
  return publicMessage(message);
}

function checkBody(body) {
  if (!isNonBlankText(body)) throw new HttpError(400, FRIENDS_MESSAGES.bodyRequired);
  if (body.length > MAX_BODY) throw new HttpError(400, FRIENDS_MESSAGES.bodyTooLong);
}

// Kept as typed, surrounding spaces included.
function sendMessage({ state, body, session, params }) {
  const friend = friendOf(state, session, params.friendId);
  checkBody(body.body);
  return { status: 201, data: { message: addMessage(state, session.account.user.id, friend, body.body) } };
}

// Test control: a message from one friend to another, unread, as if sent from elsewhere.
function controlMessage({ state, body }) {
  const { from, to, body: text } = body;
  if (typeof from !== "string" || typeof to !== "string") throw new HttpError(400, FRIENDS_MESSAGES.control);
  const [sender, recipient] = [playerByName(state, from), playerByName(state, to)];
  if (!sender || !recipient) throw new HttpError(404, FRIENDS_MESSAGES.playerNotFound);
  if (!areFriends(state, sender.id, recipient.id)) throw new HttpError(409, FRIENDS_MESSAGES.notFriend);
  checkBody(text);
  return { status: 201, data: { message: addMessage(state, sender.id, recipient.id, text) } };
}

export const friendsRoutes = [
  { method: "GET", path: "/api/friends", signed: true, handler: overview },
  { method: "POST", path: "/api/friends/requests", body: true, signed: true, handler: sendRequest },
  { method: "POST", path: "/api/friends/requests/:requestId/accept", body: true, signed: true, handler: respond(true) },
  { method: "POST", path: "/api/friends/requests/:requestId/decline", body: true, signed: true, handler: respond(false) },
  { method: "GET", path: "/api/friends/:friendId/messages", signed: true, handler: listMessages },
  { method: "POST", path: "/api/friends/:friendId/messages", body: true, signed: true, handler: sendMessage },
];

export const friendsControlRoutes = [
  { method: "POST", path: "/__control/friends/message", body: true, handler: controlMessage },
];
