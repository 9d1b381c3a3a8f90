export function FriendsPanel() {
  return (
    <section class="panel-content">
      <p class="eyebrow">Social</p>
      <h2 class="panel-title">Friends</h2>
    </section>
  );
}
