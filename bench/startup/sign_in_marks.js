// The body of an async function that every start-up side runs in its page once it has loaded
// (the launcher's probe, the bare window and the Chromium window alike), so that all of them are
// timed by the very same code. It answers the page's first contentful paint (the checklist),
// the checklist drawn complete and the sign-in form drawn, as wall-clock milliseconds. A task
// queued from a frame callback runs once that frame is painted, so Date.now() there is the time
// the page first shows what the script saw laid out.
const frame = () => new Promise((done) => requestAnimationFrame(done));
const painted = () =>
  new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(Date.now()), 0)));
const whenPainted = async (shown) => {
  while (!shown()) {
    const failed = document.querySelector('.startup-actions');
    if (failed) throw new Error('the start-up checklist failed: ' + document.body.innerText);
    await frame();
  }
  return painted();
};
const checked = await whenPainted(() => {
  const rows = [...document.querySelectorAll('[data-row]')];
  return rows.length > 0 && rows.every((row) => ['complete', 'skipped'].includes(row.dataset.state));
});
const drawn = await whenPainted(() => {
  const field = document.querySelector('input[name="identifier"]');
  return field !== null && field.getBoundingClientRect().width > 0;
});
const [paint] = performance.getEntriesByName('first-contentful-paint');
return [performance.timeOrigin + paint.startTime, checked, drawn];
