import "./notifications.css";
import type { LucideIcon } from "lucide-preact";
import { Bell, Check, MessageCircle } from "lucide-preact";

// A fixed inbox: nothing loads, changes or marks these entries read.
const ENTRIES: ReadonlyArray<{ icon: LucideIcon; title: string; detail: string; unread: boolean }> = [
  { icon: Bell, title: "Patch 0.4.0 is available", detail: "Explore what is new in Veldrin.", unread: true },
  { icon: MessageCircle, title: "New friend request", detail: "Mira Vale wants to connect.", unread: true },
  { icon: Check, title: "You are all caught up", detail: "No more notifications.", unread: false },
];

export function NotificationsPanel() {
  return (
    <section class="panel-content">
      <header>
        <p class="eyebrow inbox-eyebrow">Inbox</p>
        <h2 class="panel-title">Notifications</h2>
      </header>
      <ul class="inbox-list">
        {ENTRIES.map(({ icon: Icon, title, detail, unread }) => (
          <li key={title} class="inbox-entry">
            <span class="inbox-tile">
              <Icon size={16} aria-hidden="true" />
            </span>
            <div class="inbox-text">
              <div class="inbox-title">
                {title}
                {unread && <span class="inbox-unread" role="img" aria-label="Unread" />}
              </div>
              <div class="inbox-detail">{detail}</div>
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
