import { useState } from "preact/hooks";
import { UserPlus } from "lucide-preact";
import { useServices } from "../app/services";
import { SendField } from "./SendField";

export const USERNAME_MAX = 24;

// Sends a request for the exact username typed, without surrounding spaces; the field keeps
// the text when the request fails.
export function AddFriendForm({ token }: { token: string }) {
  const { friends } = useServices();
  const [username, setUsername] = useState("");
  const [busy, setBusy] = useState(false);
  const trimmed = username.trim();

  const submit = async () => {
    if (trimmed === "" || busy) return;
    setBusy(true);
    const sent = await friends.getState().request(token, trimmed);
    setBusy(false);
    if (sent) setUsername("");
  };

  return (
    <SendField
      value={username}
      onInput={setUsername}
      onSubmit={submit}
      placeholder="Exact username"
      maxLength={USERNAME_MAX}
      buttonLabel="Send friend request"
      icon={UserPlus}
      disabled={trimmed === "" || busy}
      busy={busy}
    />
  );
}
