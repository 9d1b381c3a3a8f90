import "./auth.css";
import type { ComponentChildren, TargetedSubmitEvent } from "preact";
import { useState } from "preact/hooks";
import { ArrowRight, Eye, EyeOff, KeyRound, Lock, Mail, User } from "lucide-preact";
import type { LucideIcon } from "lucide-preact";
import { useServices } from "../app/services";
import { API_BASE_SETTING } from "../build-constants";
import { useStore } from "../stores/use-store";
import { CssTransition } from "../theme/CssTransition";

type Tab = "signin" | "register";

const TAB_SWITCH_MS = 150;

interface FieldProps {
  label: string;
  name: string;
  icon: LucideIcon;
  type?: "text" | "email" | "password";
  autocomplete: string;
  placeholder: string;
  disabled: boolean;
  minLength?: number;
  trailing?: ComponentChildren;
}

function Field({ label, name, icon: Icon, type = "text", trailing, ...input }: FieldProps) {
  return (
    <label class="auth-field">
      <span class="auth-label">{label}</span>
      <span class="auth-input-wrap">
        <Icon size={16} class="auth-input-icon" aria-hidden="true" />
        {/* The input types' attribute sets differ only in ways these fields do not use. */}
        <input class="field auth-input" name={name} type={type as "text"} required {...input} />
        {trailing}
      </span>
    </label>
  );
}

// The submitted form's values exactly as typed, without trimming.
function formValues(event: TargetedSubmitEvent<HTMLFormElement>) {
  const data = new FormData(event.currentTarget);
  const text = (name: string) => String(data.get(name) ?? "");
  return { text, ticked: (name: string) => data.get(name) !== null };
}

export function AuthScreen({ unavailable }: { unavailable: boolean }) {
  const { session } = useServices();
  const error = useStore(session, (state) => state.error);
  const isSubmitting = useStore(session, (state) => state.isSubmitting);
  const [tab, setTab] = useState<Tab>("signin");
  const [shownTab, setShownTab] = useState<Tab>("signin");
  // Only a tab change fades the form in; the first form is there at once.
  const [switched, setSwitched] = useState(false);
  const [showPassword, setShowPassword] = useState(false);
  const registering = shownTab === "register";

  const submit = (event: TargetedSubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const { text, ticked } = formValues(event);
    const store = session.getState();
    if (registering) {
      void store.register({
        username: text("username"),
        email: text("email"),
        displayName: text("displayName"),
        password: text("password"),
        termsAccepted: ticked("termsAccepted"),
      });
    } else {
      void store.login({
        identifier: text("identifier"),
        password: text("password"),
        rememberMe: ticked("rememberMe"),
      });
    }
  };

  const passwordToggle = (
    <button
      type="button"
      class="auth-eye"
      aria-label={showPassword ? "Hide password" : "Show password"}
      onClick={() => setShowPassword(!showPassword)}
    >
      {showPassword ? <EyeOff size={16} /> : <Eye size={16} />}
    </button>
  );
  const password = (
    <Field
      label="Password"
      name="password"
      icon={Lock}
      type={showPassword ? "text" : "password"}
      autocomplete={registering ? "new-password" : "current-password"}
      placeholder={registering ? "12+ chars, upper/lower case and number" : "Your password"}
      minLength={registering ? 12 : undefined}
      disabled={unavailable || isSubmitting}
      trailing={passwordToggle}
    />
  );
  const fieldsOff = unavailable;
  const boxOff = unavailable || isSubmitting;

  return (
    <div class="auth-screen">
      <aside class="auth-brand">
        <div class="auth-brand-top">
          <div class="brand-tile brand-tile-40">V</div>
          <div>
            <div class="brand-word">VELDRIN</div>
            <div class="brand-caption">GAME LAUNCHER</div>
          </div>
        </div>
        <div class="auth-brand-bottom">
          <p class="eyebrow">WELCOME TO VELDRIN</p>
          <h2 class="auth-brand-heading">
            Enter a world
            <br />
            beyond the known.
          </h2>
          <p class="auth-brand-text">
            Your account keeps your launcher session, game access, friends, and preferences connected securely.
          </p>
        </div>
      </aside>
      <main class="auth-column">
        <div class="auth-block">
          <div class="auth-compact-brand">
            <div class="brand-word">VELDRIN</div>
            <div class="brand-caption">GAME LAUNCHER</div>
          </div>
          <p class="eyebrow">Account</p>
          <h1 class="auth-heading">{registering ? "Create your account." : "Welcome back."}</h1>
          <p class="auth-intro">
            {registering ? "Join Veldrin and begin your journey." : "Sign in to continue to Veldrin Launcher."}
          </p>
          {unavailable ? (
            <div class="notice-box" role="status">
              The web API is not configured in this development preview. Build with <code>{API_BASE_SETTING}</code> set
              to the Veldrin web API to connect this form.
            </div>
          ) : (
            error !== null && (
              <div class="alert-box" role="alert">
                {error}
              </div>
            )
          )}
          <div class="auth-tabs" role="tablist">
            {(["signin", "register"] as const).map((id) => (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={tab === id}
                class={tab === id ? "auth-tab auth-tab-current" : "auth-tab"}
                onClick={() => setTab(id)}
              >
                {id === "signin" ? "Sign in" : "Create account"}
              </button>
            ))}
          </div>
          <CssTransition
            key={shownTab}
            in={tab === shownTab}
            appear={switched}
            duration={TAB_SWITCH_MS}
            classNames="auth-form-switch"
            onExited={() => {
              setSwitched(true);
              setShownTab(tab);
            }}
          >
            <form class="auth-form" onSubmit={submit} data-form={shownTab}>
              {registering ? (
                <>
                  <Field
                    label="Username"
                    name="username"
                    icon={User}
                    autocomplete="username"
                    placeholder="veldrin_player"
                    disabled={fieldsOff}
                  />
                  <Field
                    label="Display name"
                    name="displayName"
                    icon={User}
                    autocomplete="nickname"
                    placeholder="How others see you"
                    disabled={fieldsOff}
                  />
                  <Field
                    label="Email"
                    name="email"
                    icon={Mail}
                    type="email"
                    autocomplete="email"
                    placeholder="you@example.com"
                    disabled={fieldsOff}
                  />
                  {password}
                  <label class="auth-check">
                    <input type="checkbox" name="termsAccepted" required disabled={boxOff} />
                    <span>I agree to the Veldrin Terms of Service and Privacy Policy.</span>
                  </label>
                </>
              ) : (
                <>
                  <Field
                    label="Username or email"
                    name="identifier"
                    icon={User}
                    autocomplete="username"
                    placeholder="veldrin_player"
                    disabled={fieldsOff}
                  />
                  {password}
                  <div class="auth-row">
                    <label class="auth-check">
                      <input type="checkbox" name="rememberMe" disabled={boxOff} />
                      <span>Remember me</span>
                    </label>
                    <button
                      type="button"
                      class="auth-link"
                      title="Email recovery will be added with account email delivery."
                    >
                      Forgot password?
                    </button>
                  </div>
                </>
              )}
              <button type="submit" class="action-primary auth-submit" disabled={boxOff}>
                {isSubmitting ? "Please wait…" : registering ? "Create account" : "Sign in"}
                <ArrowRight size={16} aria-hidden="true" />
              </button>
            </form>
          </CssTransition>
          <p class="auth-footer">
            <KeyRound size={14} aria-hidden="true" />
            Passwords are never stored in the launcher. Remember me uses secure Windows credential storage.
          </p>
        </div>
      </main>
    </div>
  );
}
