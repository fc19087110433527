// ESLint's settings for the page's JavaScript (src/hosts/web), run by
// scripts/lint-web.sh. ESLint and the packages named here are installed into
// the build's tool folder (build-web-lint/), not beside this file: they are
// looked up from ESLint's own place.
import { createRequire } from 'node:module';

const fromEslint = createRequire(process.argv[1]);
const js = fromEslint('@eslint/js');
const globals = fromEslint('globals');

export default [
  { ignores: ['build*/**', 'obj-*/**', 'debian/**'] },
  js.configs.recommended,
  {
    files: ['eslint.config.js'],
    languageOptions: { globals: globals.node },
  },
  {
    // The page's modules.
    files: ['src/hosts/web/page/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.browser },
  },
  {
    // Loaded by the audio worklet's own scope.
    files: ['src/hosts/web/page/audio_worklet.js'],
    languageOptions: { globals: globals.audioWorklet },
  },
  {
    // Registered as a classic service worker script.
    files: ['src/hosts/web/page/service_worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    // An emscripten library: its functions are copied into the generated
    // module, beside emscripten's own runtime.
    files: ['src/hosts/web/page_library.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {
        ...globals.browser,
        mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly', Asyncify: 'readonly',
        HEAPU8: 'readonly', UTF8ToString: 'readonly',
      },
    },
  },
  {
    files: ['**/*.js'],
    rules: {
      'prefer-const': 'error',
      eqeqeq: 'error',
      'no-implicit-globals': 'error',
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
    },
  },
];
