// The short green confirmation of an export, drawn straight into the document so that it also shows on
// pages without a toast viewport (print previews, dialogs that own the screen).

export const EXPORT_TOAST_FADE_AFTER_MS = 3000;
export const EXPORT_TOAST_REMOVE_AFTER_MS = 3500;
export const EXPORT_TOAST_TEXT_PREFIX = 'Exported: ';

/** The last segment of a path after its last "/" or "\". */
export function displayName(pathOrName: string): string {
  return pathOrName.split(/[/\\]/).pop() || pathOrName;
}

const CHECK_MARK_SVG_PATH = 'M20 6 9 17l-5-5';

export function showExportToast(pathOrName: string): void {
  if (typeof document === 'undefined' || !document.body) return;
  const box = document.createElement('div');
  box.setAttribute('role', 'status');
  box.dataset.exportToast = '';
  Object.assign(box.style, {
    position: 'fixed',
    bottom: '24px',
    left: '50%',
    transform: 'translate(-50%, 16px)',
    background: '#16a34a',
    color: '#ffffff',
    fontSize: '14px',
    padding: '12px 24px',
    borderRadius: '8px',
    zIndex: '2147483647',
    display: 'flex',
    alignItems: 'center',
    gap: '8px',
    opacity: '0',
    transition: 'transform 0.3s ease, opacity 0.3s ease',
    boxShadow: '0 4px 12px rgba(0, 0, 0, 0.15)',
  } satisfies Partial<CSSStyleDeclaration>);

  const svgNamespace = 'http://www.w3.org/2000/svg';
  const icon = document.createElementNS(svgNamespace, 'svg');
  icon.setAttribute('width', '16');
  icon.setAttribute('height', '16');
  icon.setAttribute('viewBox', '0 0 24 24');
  icon.setAttribute('fill', 'none');
  icon.setAttribute('stroke', 'currentColor');
  icon.setAttribute('stroke-width', '2');
  const mark = document.createElementNS(svgNamespace, 'path');
  mark.setAttribute('d', CHECK_MARK_SVG_PATH);
  icon.appendChild(mark);

  const text = document.createElement('span');
  // A file name is user text: it goes in as text, never as markup.
  text.textContent = EXPORT_TOAST_TEXT_PREFIX + displayName(pathOrName);
  box.append(icon, text);
  document.body.appendChild(box);

  requestAnimationFrame(() => {
    box.style.transform = 'translate(-50%, 0)';
    box.style.opacity = '1';
  });
  setTimeout(() => {
    box.style.opacity = '0';
  }, EXPORT_TOAST_FADE_AFTER_MS);
  setTimeout(() => box.remove(), EXPORT_TOAST_REMOVE_AFTER_MS);
}
