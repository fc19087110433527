// A .mid opened with the file field, or dropped anywhere on the page.

// opened(file): called with the File chosen.
export function setUpOpenFile(input, opened) {
  input.addEventListener('change', () => {
    if (input.files.length > 0) opened(input.files[0]);
    input.value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) opened(event.dataTransfer.files[0]);
  });
}
