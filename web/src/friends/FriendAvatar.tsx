import { avatarLetter } from "./avatar-letter";

// A friend's round initial (the shell's avatar shape, in grey), with the green dot while the
// friend is online.
export function FriendAvatar({ name, online = false }: { name: string; online?: boolean }) {
  return (
    <div class="avatar friend-avatar" aria-hidden="true">
      {avatarLetter(name)}
      {online && <span class="friend-dot" />}
    </div>
  );
}
