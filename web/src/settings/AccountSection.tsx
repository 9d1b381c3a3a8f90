import type { TargetedSubmitEvent } from "preact";
import { useRef, useState } from "preact/hooks";
import { LogOut, User } from "lucide-preact";
import { useServices } from "../app/services";
import { useStore } from "../stores/use-store";
import { profileChange } from "./profile-form";

export function AccountSection() {
  const { session } = useServices();
  const user = useStore(session, (state) => state.user);
  const error = useStore(session, (state) => state.error);
  const isSubmitting = useStore(session, (state) => state.isSubmitting);
  // The fields are the engine's own (never set from script while the user types), so that its
  // checks of what was typed, such as the minimum length, apply. A changed user record draws
  // the form anew with the record's values, and so does each successful save: a service that
  // trims may answer with the record as it was, and the typed spaces must not stay.
  const displayName = useRef<HTMLInputElement>(null);
  const avatarUrl = useRef<HTMLInputElement>(null);
  const [saves, setSaves] = useState(0);
  if (user === null) return null;
  const record = JSON.stringify([user.id, user.displayName, user.avatarUrl, saves]);

  const submit = (event: TargetedSubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const change = profileChange(displayName.current?.value ?? "", avatarUrl.current?.value ?? "");
    void session
      .getState()
      .updateProfile(change)
      .then((saved) => saved && setSaves((count) => count + 1));
  };
  return (
    <section class="glass settings-section" aria-label="Account">
      <div class="settings-row settings-row-head">
        <div class="settings-tile">
          <User size={18} aria-hidden="true" />
        </div>
        <div class="settings-row-text">
          <div class="settings-row-title">Account</div>
          <div class="settings-row-line">Signed in as @{user.username}</div>
        </div>
      </div>
      <form class="profile-form" key={record} onSubmit={submit}>
        <label class="profile-field">
          <span>Display name</span>
          <input
            class="field"
            name="displayName"
            type="text"
            minLength={2}
            maxLength={40}
            ref={displayName}
            defaultValue={user.displayName}
          />
        </label>
        <label class="profile-field">
          <span>
            Avatar URL <span class="profile-hint">(optional HTTPS)</span>
          </span>
          <input
            class="field"
            name="avatarUrl"
            type="url"
            placeholder="https://…"
            ref={avatarUrl}
            defaultValue={user.avatarUrl ?? ""}
            onInput={(event) => {
              // Spaces alone mean no avatar; some engines would refuse them as a malformed URL.
              const typed = event.currentTarget.value;
              if (typed !== "" && typed.trim() === "") event.currentTarget.value = "";
            }}
          />
        </label>
        {error !== null && (
          <p class="profile-error" role="alert">
            {error}
          </p>
        )}
        <div class="profile-actions">
          <button type="submit" class="action-primary" disabled={isSubmitting}>
            Save profile
          </button>
          <button type="button" class="action-secondary" onClick={() => void session.getState().logout()}>
            <LogOut size={16} aria-hidden="true" />
            Log out
          </button>
        </div>
      </form>
    </section>
  );
}
