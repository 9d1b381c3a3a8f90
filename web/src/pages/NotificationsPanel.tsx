export function NotificationsPanel() {
  return (
    <section class="panel-content">
      <p class="eyebrow">Inbox</p>
      <h2 class="panel-title">Notifications</h2>
    </section>
  );
}
