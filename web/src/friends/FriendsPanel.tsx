import "./friends.css";
import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { LoaderCircle, MessageCircle, X } from "lucide-preact";
import { useServices } from "../app/services";
import { AddFriendForm } from "./AddFriendForm";
import { ConversationView } from "./ConversationView";
import { FriendAvatar } from "./FriendAvatar";
import type { FriendEntry, FriendRequest, Id } from "./friends-api";
import { MESSAGE_POLL_MS } from "./friends-watch";
import { isOnline, presenceLabel } from "./presence";
import { useStore } from "../stores/use-store";

function Section({ heading, children }: { heading: string; children: ComponentChildren }) {
  return (
    <section class="friends-section">
      <h3 class="friends-heading">{heading}</h3>
      {children}
    </section>
  );
}

function Names({ name, detail }: { name: string; detail: string }) {
  return (
    <div class="friend-names">
      <div class="friend-name">{name}</div>
      <div class="friend-detail">{detail}</div>
    </div>
  );
}

function Incoming({ requests, respond }: { requests: FriendRequest[]; respond: (id: Id, accept: boolean) => void }) {
  if (requests.length === 0) return <p class="friends-empty">No incoming requests.</p>;
  return (
    <ul class="friends-list">
      {requests.map((request) => (
        <li key={request.id} class="friend-row">
          <FriendAvatar name={request.user.displayName} />
          <Names name={request.user.displayName} detail={`@${request.user.username}`} />
          <button type="button" class="action-primary friend-accept" onClick={() => respond(request.id, true)}>
            Accept
          </button>
          <button
            type="button"
            class="icon-button friend-decline"
            aria-label="Decline request"
            onClick={() => respond(request.id, false)}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}

function Friends({ friends, open }: { friends: FriendEntry[]; open: (friend: FriendEntry) => void }) {
  if (friends.length === 0) return <p class="friends-empty">Add a friend by exact username.</p>;
  return (
    <ul class="friends-list">
      {friends.map((friend) => (
        <li key={friend.id}>
          <button type="button" class="friend-row friend-button" onClick={() => open(friend)}>
            <FriendAvatar name={friend.displayName} online={isOnline(friend.presence)} />
            <Names name={friend.displayName} detail={presenceLabel(friend.presence)} />
            {friend.unreadCount > 0 && <span class="friend-unread">{friend.unreadCount}</span>}
            <MessageCircle size={16} class="friend-mark" aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}

// The overlay's friends view: loads when it opens and for each new token, and polls the open
// conversation while it is shown. Without a token it shows and polls nothing.
export function FriendsPanel() {
  const { session, friends, navigation, timers } = useServices();
  const token = useStore(session, (state) => state.accessToken);
  const open = useStore(navigation, (state) => state.friendsOpen);
  const state = useStore(friends, (current) => current);
  const active = open ? token : null;
  const selected = state.selectedFriend;

  useEffect(() => {
    if (active !== null) void friends.getState().load(active);
  }, [active, friends]);

  useEffect(() => {
    if (active === null || selected === null) return undefined;
    const poll = () => void friends.getState().loadMessages(active);
    poll();
    const handle = timers.setInterval(poll, MESSAGE_POLL_MS);
    return () => timers.clearInterval(handle);
  }, [active, selected, friends, timers]);

  if (token === null) return null;
  if (selected !== null) {
    return (
      <section class="panel-content friends-panel">
        <ConversationView token={token} friend={selected} />
      </section>
    );
  }

  const { overview, error, loading } = state;
  const incoming = overview?.incoming ?? [];
  const outgoing = overview?.outgoing ?? [];
  return (
    <section class="panel-content friends-panel">
      <header>
        <p class="eyebrow friends-eyebrow">Social</p>
        <h2 class="panel-title">Friends</h2>
      </header>
      <AddFriendForm token={token} />
      {error !== null && (
        <div class="alert-box" role="alert">
          {error}
        </div>
      )}
      {loading && overview === null ? (
        <p class="friends-loading">
          <LoaderCircle size={16} class="spin" aria-hidden="true" />
          Loading friends…
        </p>
      ) : (
        <>
          <Section heading={incoming.length > 0 ? `Friend requests — ${incoming.length}` : "Friend requests"}>
            <Incoming requests={incoming} respond={(id, accept) => void state.respond(token, id, accept)} />
          </Section>
          {outgoing.length > 0 && (
            <Section heading="Sent requests">
              <ul class="friends-list">
                {outgoing.map((request) => (
                  <li key={request.id} class="friend-row">
                    <FriendAvatar name={request.user.displayName} />
                    <Names name={request.user.displayName} detail="Request sent" />
                  </li>
                ))}
              </ul>
            </Section>
          )}
          <Section heading={`Friends — ${overview?.friends.length ?? 0}`}>
            <Friends friends={overview?.friends ?? []} open={state.openConversation} />
          </Section>
        </>
      )}
    </section>
  );
}
