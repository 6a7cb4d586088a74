import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import { relative, sep } from 'node:path';
import { upwardImport } from './rooms.mjs';

// Imports follow the rooms' order (rooms.mjs): every way a module names another is checked, static and dynamic
// imports, re-exports, type queries and the test runner's module replacements.
const MODULE_NAMING_CALLS = new Set(['mock', 'doMock', 'unmock', 'doUnmock', 'importActual', 'importMock']);
const roomOrder = {
  meta: {
    type: 'problem',
    docs: { description: 'no import from a room above the importing module\'s room (web/rooms.mjs)' },
    messages: { upward: '{{from}} may not import from {{to}}, a room above it ({{target}}); see web/rooms.mjs' },
    schema: [],
  },
  create(context) {
    const file = relative(import.meta.dirname, context.filename).split(sep).join('/');
    const check = (node) => {
      if (node?.type !== 'Literal' || typeof node.value !== 'string') return;
      const found = upwardImport(file, node.value);
      if (found) context.report({ node, messageId: 'upward', data: found });
    };
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
      TSImportType: (node) => check(node.argument?.type === 'TSLiteralType' ? node.argument.literal : node.argument),
      CallExpression: (node) => {
        const { callee } = node;
        if (callee.type === 'MemberExpression' && callee.object.type === 'Identifier' && callee.object.name === 'vi' && MODULE_NAMING_CALLS.has(callee.property.name)) {
          check(node.arguments[0]);
        }
      },
    };
  },
};

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks, rooms: { rules: { order: roomOrder } } },
    rules: {
      'rooms/order': 'error',
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  // One way to the backend: page code writes records through the store's entity interface and reaches the backend
  // for what is online by nature through the remote-action port (backend/remoteActions.ts), never through the
  // backend client itself. The start-up wiring that joins the client to the store is the one page-side module that
// holds it; tests may build clients of their own.
  {
    files: ['**/*.{ts,tsx}'],
    ignores: ['store/**', 'backend/**', 'app/wiring/appClient.ts', '**/*.test.{ts,tsx}', '**/testing/**'],
    rules: {
      'no-restricted-imports': ['error', {
        patterns: [
          { group: ['**/backend/client', '**/backend/client.ts'], message: 'Write records through the entity interface (app/wiring/appClient) and call the backend through backend/remoteActions.' },
          { group: ['**/app/wiring/appClient', '**/app/wiring/appClient.ts'], importNames: ['supabase'], message: 'Call the backend through backend/remoteActions.' },
          { group: ['@supabase/*'], allowTypeImports: true, message: 'Call the backend through backend/remoteActions.' },
        ],
      }],
    },
  },
  {
    files: ['e2e/**/*.mjs', '*.config.{js,ts}', 'scripts/**/*.mjs', 'rooms.mjs'],
    languageOptions: { globals: { ...globals.node } },
  },
);
