// Starts the page's script (the module named by this element's data-entry) once the first
// frame, drawn from the markup the build put into index.html, is on the screen: fetched,
// parsed and run before that, the script would hold the frame back.
const entry = document.currentScript.dataset.entry
requestAnimationFrame(() => setTimeout(() => import(entry), 0))
