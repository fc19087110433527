// After one visit the page loads without the network: its service worker
// (service_worker.js) keeps every file of it. Service workers exist only in
// a secure context (https, or this machine's own addresses); elsewhere the
// page simply loads from the network each time.
export function workOffline() {
  if (!window.isSecureContext || !('serviceWorker' in navigator)) return;
  const register = () => {
    navigator.serviceWorker.register('service_worker.js').catch((error) => {
      console.info(`cantorivelle: the page will not work offline (${error})`);
    });
  };
  // Registered once the page has loaded, so that its own files come first.
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}
