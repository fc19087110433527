// The page's line for what went wrong: the program's own reports and the
// page's refusals, until the next thing that goes right.
function errorLine() {
  return document.getElementById('error');
}

export function showError(error) {
  const line = errorLine();
  line.textContent = String(error && error.message ? error.message : error);
  line.hidden = false;
}

export function clearError() {
  errorLine().hidden = true;
}
