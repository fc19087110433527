// After one visit the page loads without the network: its service worker
// (service_worker.js) keeps every file of it. Service workers exist only in
// a secure context (https, or this machine's own addresses); elsewhere the
// page simply loads from the network each time.
'use strict';
if (window.isSecureContext && 'serviceWorker' in navigator) {
  window.addEventListener('load', function() {
    navigator.serviceWorker.register('service_worker.js').catch(function(error) {
      console.info('cantorivelle: the page will not work offline (' + error + ')');
    });
  });
}
