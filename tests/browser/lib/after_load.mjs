// What a page does after its load event, for the tests and benches that
// time it: install recordTasks before the page opens (page.addInitScript),
// then page.evaluate(afterInk) once it has loaded.

// Keeps every long task of the page in window.__tasks as [start, duration].
export function recordTasks() {
  window.__tasks = [];
  new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__tasks.push([e.startTime, e.duration]); })
    .observe({ type: 'longtask' });
}

// Resolves once the page's load handlers, its entry motion and the two
// frames the page ink script waits after it have run, and then once the
// script has written every ink and a frame has drawn them: how long after
// the load event the page answered at first, how long after it the inks
// were drawn (the first answer where the page has no ink script), and the
// longest task since the load event up to then (ms, the page's own clock).
export function afterInk() {
  const load = () => performance.getEntriesByType('navigation')[0]?.loadEventEnd || 0;
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r))))
    .then(() => new Promise((r) => setTimeout(r, 0)));
  const A = document.getAnimations().filter((a) => {
    const t = a.effect && a.effect.getComputedTiming();
    return t && Number.isFinite(t.endTime);
  });
  let answer = 0;
  return Promise.all(A.map((a) => a.finished.catch(() => {})))
    .then(frames)
    .then(() => {
      answer = performance.now() - load();
      return window.zkPageInked && window.zkPageInked.then(frames);
    })
    .then(() => {
      const longest = Math.max(0, ...(window.__tasks || []).filter(([s, d]) => s + d >= load()).map(([, d]) => d));
      return { answer, inked: window.zkPageInked ? performance.now() - load() : answer, longest };
    });
}
