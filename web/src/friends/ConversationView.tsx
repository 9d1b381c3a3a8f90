import "./friends.css";
import { useEffect, useRef, useState } from "preact/hooks";
import { ArrowLeft, SendHorizontal } from "lucide-preact";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import type { FriendEntry } from "./friends-api";
import { FriendAvatar } from "./FriendAvatar";
import { isOnline, presenceLabel } from "./presence";
import { SendField } from "./SendField";

export const MESSAGE_MAX = 1000;

// One conversation. The friend shown is the copy taken when it opened; the messages are the
// store's, polled by the panel.
export function ConversationView({ token, friend }: { token: string; friend: FriendEntry }) {
  const { session, friends } = useServices();
  const userId = useStore(session, (state) => state.user?.id ?? null);
  const messages = useStore(friends, (state) => state.messages);
  const error = useStore(friends, (state) => state.error);
  const sending = useStore(friends, (state) => state.sending);
  const [text, setText] = useState("");
  const list = useRef<HTMLOListElement>(null);
  const lastShown = useRef<unknown>(undefined);

  // A new last message brings the end of the conversation into view; a poll that changes
  // nothing leaves the reader's place alone.
  const lastId = messages.at(-1)?.id;
  useEffect(() => {
    if (lastId !== lastShown.current && list.current) list.current.scrollTop = list.current.scrollHeight;
    lastShown.current = lastId;
  }, [lastId]);

  // Sent as typed, surrounding spaces included; a text of only spaces is not sent.
  const submit = async () => {
    if (text.trim() === "" || sending) return;
    if (await friends.getState().send(token, text)) setText("");
  };

  return (
    <div class="conversation">
      <button type="button" class="conversation-back" onClick={friends.getState().closeConversation}>
        <ArrowLeft size={14} aria-hidden="true" />
        All friends
      </button>
      <div class="conversation-friend">
        <FriendAvatar name={friend.displayName} online={isOnline(friend.presence)} />
        <div class="friend-names">
          <div class="friend-name">{friend.displayName}</div>
          <div class="friend-detail">{presenceLabel(friend.presence)}</div>
        </div>
      </div>
      {messages.length === 0 ? (
        <p class="friends-empty conversation-empty">No messages yet.</p>
      ) : (
        <ol class="conversation-messages" ref={list} aria-label={`Conversation with ${friend.displayName}`}>
          {messages.map((message) => (
            <li
              key={message.id}
              class={userId !== null && String(message.senderId) === String(userId) ? "bubble bubble-own" : "bubble"}
            >
              {message.body}
            </li>
          ))}
        </ol>
      )}
      {error !== null && (
        <div class="alert-box" role="alert">
          {error}
        </div>
      )}
      <SendField
        value={text}
        onInput={setText}
        onSubmit={submit}
        placeholder="Write a message"
        maxLength={MESSAGE_MAX}
        buttonLabel="Send message"
        icon={SendHorizontal}
        disabled={text.trim() === "" || sending}
        busy={sending}
      />
    </div>
  );
}
